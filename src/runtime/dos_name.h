// DOS file names on the host's file system. On POSIX the host's tree is
// drive C:, the current drive, and its current directory is the host's; on
// Windows the drives and their current directories are Windows' own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime {

// The longest fully qualified name DOS accepts ("C:\" and the components).
inline constexpr std::size_t kMaxFullPathLength = 129;

// A name after validation: its components upper-cased, "." and ".." resolved.
struct DosPath {
  // The drive letter named, upper-cased; '\0' for the current drive.
  char drive = '\0';
  bool absolute = false;
  // How many ".." climb out of the current directory (relative names only).
  std::size_t parentSteps = 0;
  // The components below that point, as code page bytes.
  std::vector<std::string> components;
};

// The capital of a letter a to z; every other byte is left as it is.
char dosUpperCase(char byte);

// Validates a name as DOS does when a file is opened, raising 64 for a
// malformed name and 68 for a drive the host does not have.
DosPath parseDosName(std::string_view name);

// Whether the host entry `entry` (UTF-8; on Windows WTF-8) stands for the
// DOS component `component` (code page bytes, upper-cased): the same
// characters, with the entry's letters a to z taken as capitals, as DOS's
// own file system matched names. An entry that is not UTF-8 or holds a
// character the code page lacks names no component.
bool entryNamesComponent(std::string_view entry, std::string_view component);

// The entry a component names in a folder that holds none of the
// component's own spelling (on Linux, or in a Windows folder marked
// case-sensitive): of the folder's `entries` that stand for it, the first
// in byte order, so that the choice never depends on the order the system
// lists them in; none when none does.
std::optional<std::string> entryNamingComponent(std::span<const std::string> entries,
                                                std::string_view component);

// Whether the host has the drive of this letter (A to Z): on POSIX only C:,
// the host's tree; on Windows every drive that Windows has.
bool hostHasDrive(char letter);

// Each host turns a name into a path of its own type and rules:
// posix/host_path.h and windows/host_path.h.

} // namespace tagshift::runtime
