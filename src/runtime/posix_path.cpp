#include "runtime/posix_path.h"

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

} // namespace tagshift::runtime::posix
