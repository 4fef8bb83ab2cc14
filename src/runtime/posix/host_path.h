// The host path of a DOS name on POSIX: what the file services open.
#pragma once

#include <string>
#include <string_view>

namespace tagshift::runtime::posix {

// The host path of a name (UTF-8), validated as parseDosName does. Each
// component is matched case-insensitively against the existing entries, the
// host's own way; a missing last one keeps the spelling given. A relative
// name stays relative to the current directory. Raises 68 when the current
// directory is gone, 64 when ".." climbs above the root and 76 when a
// directory on the way is missing.
std::string hostPathOf(std::string_view dosName);

} // namespace tagshift::runtime::posix
