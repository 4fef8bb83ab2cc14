#include "runtime/host_path_rules.h"

#include "runtime/host_paths.h"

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

// What a lead byte begins: the sequence's length, the smallest value that
// length may carry, and the lead's own bits of the value.
struct LeadByte {
  std::size_t length = 0; // 0: no character begins here
  unsigned minimum = 0;
  unsigned bits = 0;
};

LeadByte leadByteOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return {2, 0x80, lead & 0x1Fu};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, 0x800, lead & 0x0Fu};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, 0x10000, lead & 0x07u};
  }
  return {};
}

// The length of the UTF-8 sequence at `position` (a surrogate's too, for
// WTF-8), or 0 where no character begins.
std::size_t sequenceLength(std::string_view text, std::size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) {
    return 1;
  }
  const LeadByte start = leadByteOf(lead);
  if (start.length == 0 || position + start.length > text.size()) {
    return 0;
  }
  unsigned value = start.bits;
  for (std::size_t i = 1; i < start.length; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if ((next & 0xC0u) != 0x80u) {
      return 0;
    }
    value = (value << 6u) | (next & 0x3Fu);
  }
  return value >= start.minimum && value <= 0x10FFFF ? start.length : 0;
}

bool isSurrogate(std::string_view sequence) {
  return sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == 0xED &&
         static_cast<unsigned char>(sequence[1]) >= 0xA0;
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
    const std::size_t length = sequenceLength(path, position);
    if (length == 0 || isSurrogate(path.substr(position, length))) {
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
