#include "runtime/windows_path.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"

#include <algorithm>

namespace tagshift::runtime::windows {

namespace {

constexpr std::u16string_view kVerbatimPrefix = u"\\\\?\\";
constexpr std::u16string_view kVerbatimSharePrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view kSharePrefix = u"\\\\";
// The name Windows gives a volume, which a volume mounted in a folder or
// with no drive letter at all is reached by; each # is a hexadecimal digit.
constexpr std::u16string_view kVolumeNamePattern = u"Volume{########-####-####-####-############}";

// A full path as its root, "C:", "server\share" or "Volume{GUID}", and the
// names below it.
struct SplitPath {
  bool share = false;
  std::u16string root;
  std::vector<std::u16string> components;
};

bool isPathSeparator(char16_t unit) {
  return unit == u'\\' || unit == u'/';
}

bool isDriveLetter(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

std::u16string_view firstComponent(std::u16string_view path) {
  std::size_t end = 0;
  while (end < path.size() && !isPathSeparator(path[end])) {
    ++end;
  }
  return path.substr(0, end);
}

// The names between the separators; empty ones (two separators in a row)
// are none.
std::vector<std::u16string> splitComponents(std::u16string_view text) {
  std::vector<std::u16string> components;
  while (!text.empty()) {
    const std::u16string_view component = firstComponent(text);
    if (!component.empty()) {
      components.emplace_back(component);
    }
    text.remove_prefix(std::min(text.size(), component.size() + 1));
  }
  return components;
}

[[noreturn]] void raiseResolveError(ErrorNumber number) {
  raiseRunTimeError(number, ErrorSite::ResolveName);
}

SplitPath splitSharePath(std::u16string_view path) {
  SplitPath split;
  split.share = true;
  split.components = splitComponents(path);
  if (split.components.size() < 2) {
    raiseResolveError(ErrorNumber::DeviceUnavailable);
  }
  split.root = split.components[0] + u'\\' + split.components[1];
  split.components.erase(split.components.begin(), split.components.begin() + 2);
  return split;
}

SplitPath splitDrivePath(std::u16string_view path) {
  const bool driveRoot = path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':' &&
                         (path.size() == 2 || isPathSeparator(path[2]));
  if (!driveRoot) {
    raiseResolveError(ErrorNumber::DeviceUnavailable);
  }
  SplitPath split;
  split.root = path.substr(0, 2);
  split.components = splitComponents(path.substr(2));
  return split;
}

bool isHexDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
         (unit >= u'A' && unit <= u'F');
}

char16_t lowerCase(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool isVolumeName(std::u16string_view name) {
  if (name.size() != kVolumeNamePattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t expected = kVolumeNamePattern[i];
    const bool matches =
        expected == u'#' ? isHexDigit(name[i]) : lowerCase(name[i]) == lowerCase(expected);
    if (!matches) {
      return false;
    }
  }
  return true;
}

// A path below a volume's own name, as the root of the path.
SplitPath splitVolumePath(std::u16string_view path) {
  const std::u16string_view volume = firstComponent(path);
  SplitPath split;
  split.root = volume;
  split.components = splitComponents(path.substr(volume.size()));
  return split;
}

// A directory's full path as Windows gives it, with or without \\?\.
SplitPath splitFullPath(std::u16string_view path) {
  if (path.starts_with(kVerbatimSharePrefix)) {
    return splitSharePath(path.substr(kVerbatimSharePrefix.size()));
  }
  if (path.starts_with(kVerbatimPrefix)) {
    const std::u16string_view rest = path.substr(kVerbatimPrefix.size());
    if (isVolumeName(firstComponent(rest))) {
      return splitVolumePath(rest);
    }
    return splitDrivePath(rest);
  }
  if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) {
    return splitSharePath(path.substr(kSharePrefix.size()));
  }
  return splitDrivePath(path);
}

std::u16string verbatimPath(const SplitPath &split) {
  std::u16string path(split.share ? kVerbatimSharePrefix : kVerbatimPrefix);
  path += split.root;
  for (const std::u16string &component : split.components) {
    path += u'\\';
    path += component;
  }
  if (split.components.empty()) {
    path += u'\\';
  }
  return path;
}

// The directory the name's own components go below: the start directory,
// or its root for an absolute name, less the steps that ".." climbs.
SplitPath baseOf(const DosPath &path, std::u16string_view startDirectory) {
  SplitPath base = splitFullPath(startDirectory);
  if (path.absolute) {
    base.components.clear();
  }
  if (path.parentSteps > base.components.size()) {
    raiseResolveError(ErrorNumber::BadFileName);
  }
  base.components.resize(base.components.size() - path.parentSteps);
  return base;
}

} // namespace

std::u16string givenSpelling(const std::u16string & /*directory*/, std::string_view component) {
  return cp437ToUtf16(component);
}

FullHostPath fullHostPath(const DosPath &path, std::u16string_view startDirectory,
                          const ComponentSpelling &spelling) {
  SplitPath full = baseOf(path, startDirectory);
  FullHostPath result;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    std::u16string directory = verbatimPath(full);
    full.components.push_back(spelling(directory, path.components[i]));
    if (i > 0) {
      result.directoriesOnTheWay.push_back(std::move(directory));
    }
  }
  result.path = verbatimPath(full);
  return result;
}

std::u16string entryOfDirectory(std::u16string_view directory, std::u16string_view name) {
  std::u16string path(directory);
  if (!path.ends_with(u'\\')) {
    path += u'\\';
  }
  path += name;
  return path;
}

std::u16string verbatimDirectory(std::u16string_view startDirectory) {
  return verbatimPath(splitFullPath(startDirectory));
}

} // namespace tagshift::runtime::windows
