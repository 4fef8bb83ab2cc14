#include "runtime/host_path_rules.h"

#include "runtime/host_paths.h"
#include "runtime/wtf8.h"

namespace tagshift::runtime {

namespace {

bool isSeparator(PathStyle style, char byte) {
  return byte == '/' || (style == PathStyle::Windows && byte == '\\');
}

// The length of what begins the path and is no component: the root "/", a
// drive "C:" with its separator, a share "\\server\share\".
std::size_t prefixLength(PathStyle style, std::string_view path) {
  if (style == PathStyle::Posix) {
    return !path.empty() && path[0] == '/' ? 1 : 0;
  }
  if (path.size() >= 2 && path[1] == ':') {
    return path.size() >= 3 && isSeparator(style, path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && isSeparator(style, path[0]) && isSeparator(style, path[1])) {
    // A share's server and share name belong to its root.
    std::size_t position = 2;
    for (int component = 0; component < 2 && position < path.size(); ++component) {
      while (position < path.size() && !isSeparator(style, path[position])) {
        ++position;
      }
      position = position < path.size() ? position + 1 : position;
    }
    return position;
  }
  return !path.empty() && isSeparator(style, path[0]) ? 1 : 0;
}

// The end of the path with its trailing separators left out, never inside
// its prefix.
std::size_t endWithoutSeparators(PathStyle style, std::string_view path, std::size_t prefix) {
  std::size_t end = path.size();
  while (end > prefix && isSeparator(style, path[end - 1])) {
    --end;
  }
  return end;
}

// Where the last component begins.
std::size_t lastComponentStart(PathStyle style, std::string_view path, std::size_t prefix,
                               std::size_t end) {
  std::size_t start = end;
  while (start > prefix && !isSeparator(style, path[start - 1])) {
    --start;
  }
  return start;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string joinedPath(PathStyle style, std::string_view folder, std::string_view name) {
  std::string path(folder);
  const bool needsSeparator =
      !folder.empty() && !isSeparator(style, folder.back()) &&
      !(style == PathStyle::Windows && prefixLength(style, folder) == 2 && folder.size() == 2);
  if (needsSeparator) {
    path += style == PathStyle::Windows ? '\\' : '/';
  }
  path += name;
  return path;
}

std::string folderPart(PathStyle style, std::string_view path) {
  const std::size_t prefix = prefixLength(style, path);
  const std::size_t end = endWithoutSeparators(style, path, prefix);
  const std::size_t start = lastComponentStart(style, path, prefix, end);
  if (start <= prefix) {
    return std::string(path.substr(0, prefix));
  }
  return std::string(path.substr(0, endWithoutSeparators(style, path.substr(0, start), prefix)));
}

std::string lastComponent(PathStyle style, std::string_view path) {
  const std::size_t prefix = prefixLength(style, path);
  const std::size_t end = endWithoutSeparators(style, path, prefix);
  const std::size_t start = lastComponentStart(style, path, prefix, end);
  return std::string(path.substr(start, end - start));
}

std::string displayablePath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  std::size_t position = 0;
  while (position < path.size()) {
    char32_t character = 0;
    const std::size_t length = decodeWtf8(path.substr(position), character);
    if (length == 0 || (character >= 0xD800 && character <= 0xDFFF)) {
      shown += kReplacement;
      position += length == 0 ? 1 : length;
      continue;
    }
    shown += path.substr(position, length);
    position += length;
  }
  return shown;
}

HostPath pathBelow(const HostPath &folder, const HostPath &name) {
  return HostPath(joinedPath(hostPathStyle(), folder.native(), name.native()));
}

HostPath folderOf(const HostPath &path) {
  return HostPath(folderPart(hostPathStyle(), path.native()));
}

HostPath lastComponentOf(const HostPath &path) {
  return HostPath(lastComponent(hostPathStyle(), path.native()));
}

std::string displayNameOf(const HostPath &path) {
  return displayablePath(path.native());
}

} // namespace tagshift::runtime
