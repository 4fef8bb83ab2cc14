#include "runtime/posix_path.h"

#include "runtime/cp437.h"
#include "runtime/dos_name.h"

#include <algorithm>

namespace tagshift::runtime::posix {

std::string pathBelow(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

std::string openablePath(std::string_view directory) {
  return directory.empty() ? std::string(".") : std::string(directory);
}

std::string pathUp(std::size_t steps) {
  std::string path;
  for (std::size_t step = 0; step < steps; ++step) {
    path = pathBelow(path, "..");
  }
  return path;
}

bool entryNamesComponent(std::string_view entry, std::string_view component) {
  std::string entryBytes;
  if (!utf8ToCp437(entry, '\0', entryBytes) || entryBytes.size() != component.size()) {
    return false;
  }
  return std::equal(entryBytes.begin(), entryBytes.end(), component.begin(),
                    [](char a, char b) { return dosUpperCase(a) == b; });
}

} // namespace tagshift::runtime::posix
