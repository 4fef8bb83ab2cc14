// Full Windows paths of DOS names, in the form that Windows takes as it
// stands (\\?\C:\... or \\?\UNC\server\share\...): no device names, no
// trailing dots or blanks dropped, no length cap. What the file services and
// the name resolution of the Windows host share.
#pragma once

#include "runtime/dos_name.h"

#include <string>
#include <string_view>

namespace tagshift::runtime::windows {

// UTF-16 and UTF-8 for host paths. A path that Windows hands over may hold
// a UTF-16 unit without its partner; such a unit is carried through UTF-8
// as its own three bytes (as WTF-8 does), so every path comes back as it
// went in.
std::string utf8FromHostPath(std::u16string_view path);
std::u16string hostPathFromUtf8(std::string_view path);

// Where a validated name leads when it is taken from `startDirectory`, a
// full path as Windows gives it (C:\BOARD, \\server\share\dir, or either
// with \\?\ before it): a relative name below it, an absolute one below its
// root, which for a share is the share. Raises 64 when ".." climbs above
// that root and 68 when `startDirectory` is no full path.
std::u16string fullHostPath(const DosPath &path, std::u16string_view startDirectory);

} // namespace tagshift::runtime::windows
