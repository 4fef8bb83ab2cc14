// The rules of full Windows paths that need no Windows to hold: where a
// validated DOS name leads from a start directory, in the form that Windows
// takes as it stands (\\?\C:\..., \\?\UNC\server\share\... or
// \\?\Volume{GUID}\...), so that no
// device names are matched, no trailing dots or blanks dropped and no
// length cap applied. Plain text work, tested on every host.
#pragma once

#include "runtime/dos_name.h"

#include <functional>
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

// The spelling a component (code page bytes) takes in `directory`, a full
// path in the form that Windows takes as it stands: its own characters, or
// the name of an entry there that stands for it.
using ComponentSpelling =
    std::function<std::u16string(const std::u16string &directory, std::string_view component)>;

// A component's own characters, wherever it is.
std::u16string givenSpelling(const std::u16string &directory, std::string_view component);

// Where a validated name leads when it is taken from `startDirectory`, a
// full path as Windows gives it (C:\BOARD, \\server\share\dir, either with
// \\?\ before it, or \\?\Volume{GUID}\dir for a volume reached by its own
// name): a relative name below it, an absolute one below its root, which
// for a share is the share and for a volume name the volume. Each
// component is spelt as `spelling` gives it in the directory it lies in.
// Raises 64 when ".." climbs above that root and 68 when `startDirectory`
// is no full path.
FullHostPath fullHostPath(const DosPath &path, std::u16string_view startDirectory,
                          const ComponentSpelling &spelling = givenSpelling);

// The entry `name` of `directory`, a full path in the form that Windows
// takes as it stands ("\\?\C:\" and "X" give "\\?\C:\X").
std::u16string entryOfDirectory(std::u16string_view directory, std::u16string_view name);

// `startDirectory` itself in the form that Windows takes as it stands.
// Raises 68 when it is no full path.
std::u16string verbatimDirectory(std::u16string_view startDirectory);

} // namespace tagshift::runtime::windows
