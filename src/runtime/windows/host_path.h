// The host path of a DOS name on Windows: what the file services open.
#pragma once

#include <string>
#include <string_view>

namespace tagshift::runtime::windows {

// The full path of a name, validated as parseDosName does, in the form
// that Windows takes as it stands (\\?\C:\... or \\?\UNC\...). Windows
// matches each component without regard to case itself. Raises 68 when
// the drive's current directory cannot be read, 64 when ".." climbs above
// the root and 76 when a directory on the way is missing.
std::wstring hostPathOf(std::string_view dosName);

} // namespace tagshift::runtime::windows
