// The rules of full Windows paths that need no Windows to hold: where a
// validated DOS name leads from a start directory, in the form that Windows
// takes as it stands (\\?\C:\..., \\?\UNC\server\share\... or
// \\?\Volume{GUID}\...), so that no
// device names are matched, no trailing dots or blanks dropped and no
// length cap applied. Plain text work, tested on every host.
#pragma once

#include "runtime/dos_name.h"

#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime::windows {

struct FullHostPath {
  std::u16string path;
  // The directories the name passes through below its start, outermost
  // first: each must exist for the name to be reached.
  std::vector<std::u16string> directoriesOnTheWay;
};

// Where a validated name leads when it is taken from `startDirectory`, a
// full path as Windows gives it (C:\BOARD, \\server\share\dir, either with
// \\?\ before it, or \\?\Volume{GUID}\dir for a volume reached by its own
// name): a relative name below it, an absolute one below its root, which
// for a share is the share and for a volume name the volume. The name's code page bytes are
// their characters. Raises 64 when ".." climbs above that root and 68 when
// `startDirectory` is no full path.
FullHostPath fullHostPath(const DosPath &path, std::u16string_view startDirectory);

// `startDirectory` itself in the form that Windows takes as it stands.
// Raises 68 when it is no full path.
std::u16string verbatimDirectory(std::u16string_view startDirectory);

} // namespace tagshift::runtime::windows
