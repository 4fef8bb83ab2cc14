// DOS file names on the host's file system. The host's tree is drive C:,
// the current drive; its current directory is the host's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime {

// The longest fully qualified name DOS accepts ("C:\" and the components).
inline constexpr std::size_t kMaxFullPathLength = 129;

// A name after validation: its components upper-cased, "." and ".." resolved.
struct DosPath {
  bool absolute = false;
  // How many ".." climb out of the current directory (relative names only).
  std::size_t parentSteps = 0;
  // The components below that point, as code page bytes.
  std::vector<std::string> components;
};

// Validates a name as DOS does when a file is opened, raising 64 for a
// malformed name and 68 for a drive other than C:.
DosPath parseDosName(std::string_view name);

// The host path of a name, validated as parseDosName does. Each component
// is matched case-insensitively against the existing entries; the last one
// keeps the spelling given when nothing matches. Raises 68 when the current
// directory cannot be read, 64 when ".." climbs above the root and 76 when a
// directory on the way is missing.
std::string resolveDosName(std::string_view name);

} // namespace tagshift::runtime
