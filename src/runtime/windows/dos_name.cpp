// DOS names on Windows: the drives, each drive's current directory and the
// matching of names (without regard to case) are Windows' own. A name is
// made a full path here as DOS made it one, and then handed to Windows in
// the form that it takes as it stands, so that CON.ANS or AUX.CVT is a file
// here as it is on Linux, never a device.
#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"
#include "runtime/windows/host_path.h"

#include <vector>
#include <windows.h>

namespace tagshift::runtime {

namespace windows {

namespace {

constexpr std::u16string_view kVerbatimPrefix = u"\\\\?\\";
constexpr std::u16string_view kVerbatimSharePrefix = u"\\\\?\\UNC\\";
constexpr std::u16string_view kSharePrefix = u"\\\\";

// A full path as its root, "C:" or "server\share", and the names below it.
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

std::vector<std::u16string> splitComponents(std::u16string_view text) {
  std::vector<std::u16string> components;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !isPathSeparator(text[end])) {
      ++end;
    }
    if (end > start) {
      components.emplace_back(text.substr(start, end - start));
    }
    start = end + 1;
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

// A directory's full path as Windows gives it, with or without \\?\.
SplitPath splitFullPath(std::u16string_view path) {
  if (path.starts_with(kVerbatimSharePrefix)) {
    return splitSharePath(path.substr(kVerbatimSharePrefix.size()));
  }
  if (path.starts_with(kVerbatimPrefix)) {
    return splitDrivePath(path.substr(kVerbatimPrefix.size()));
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

std::u16string hostComponent(std::string_view dosComponent) {
  return hostPathFromUtf8(cp437ToUtf8(dosComponent));
}

bool isHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf16(std::u16string &out, char32_t character) {
  if (character < 0x10000) {
    out += static_cast<char16_t>(character);
    return;
  }
  out += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
  out += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
}

// A path that Windows writes into the caller's buffer, asked for again
// with the length it says it needs until it fits. Without one to give,
// the drive's current directory cannot be read. The first buffer is one
// that most paths fit: wine's GetFullPathNameW faults on the query for the
// length alone when a drive's current directory is longer than 21
// characters.
template <typename Query> std::u16string pathFromWindows(Query query) {
  std::u16string path(MAX_PATH + 1, u'\0');
  for (;;) {
    const DWORD length =
        query(static_cast<DWORD>(path.size()), reinterpret_cast<LPWSTR>(path.data()));
    if (length == 0) {
      raiseResolveError(ErrorNumber::DeviceUnavailable);
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length); // the length needed, its NUL included
  }
}

// The current directory of the current drive.
std::u16string currentDirectory() {
  return pathFromWindows(
      [](DWORD size, LPWSTR buffer) { return GetCurrentDirectoryW(size, buffer); });
}

// The current directory that Windows keeps for a drive: the process's own
// for its current drive, else the one the command processor left for it
// (the "=X:" variable), else the drive's root.
std::u16string currentDirectoryOfDrive(char drive) {
  const wchar_t driveName[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  return pathFromWindows([&driveName](DWORD size, LPWSTR buffer) {
    return GetFullPathNameW(driveName, size, buffer, nullptr);
  });
}

// The directory a name is taken from. Only its root counts for an absolute
// name, so a drive's current directory is asked for only when it is used.
std::u16string startDirectoryOf(const DosPath &path) {
  if (path.absolute && path.drive != '\0') {
    return {static_cast<char16_t>(path.drive), u':', u'\\'};
  }
  if (path.drive == '\0') {
    return currentDirectory();
  }
  return currentDirectoryOfDrive(path.drive);
}

// Raises `missing` when the path is no directory or does not exist. Any
// other failure to look is left to the open that follows, which reports it
// with the operation's own number.
void requireDirectory(const std::u16string &path, ErrorNumber missing) {
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      raiseResolveError(missing);
    }
    return;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    raiseResolveError(missing);
  }
}

// The full path of the name, each directory on the way handed to
// `onTheWay` before the name goes below it.
template <typename DirectoryCheck>
std::u16string joinedPath(const DosPath &path, std::u16string_view startDirectory,
                          DirectoryCheck onTheWay) {
  SplitPath full = baseOf(path, startDirectory);
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) {
      onTheWay(verbatimPath(full));
    }
    full.components.push_back(hostComponent(path.components[i]));
  }
  return verbatimPath(full);
}

} // namespace

std::string utf8FromHostPath(std::u16string_view path) {
  std::string utf8;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char32_t character = path[i];
    if (isHighSurrogate(character) && i + 1 < path.size() && isLowSurrogate(path[i + 1])) {
      character = 0x10000 + ((character - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(utf8, character);
  }
  return utf8;
}

std::u16string hostPathFromUtf8(std::string_view path) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u16string wide;
  std::size_t pos = 0;
  while (pos < path.size()) {
    char32_t character = kReplacement;
    const std::size_t length = decodeUtf8(path, pos, character, LoneSurrogates::Allowed);
    appendUtf16(wide, length == 0 ? kReplacement : character);
    pos += length == 0 ? 1 : length;
  }
  return wide;
}

std::u16string fullHostPath(const DosPath &path, std::u16string_view startDirectory) {
  return joinedPath(path, startDirectory, [](const std::u16string &) {});
}

} // namespace windows

bool hostHasDrive(char letter) {
  if (letter < 'A' || letter > 'Z') {
    return false;
  }
  return ((GetLogicalDrives() >> (letter - 'A')) & 1U) != 0;
}

std::string resolveDosName(std::string_view name) {
  using namespace windows;
  const DosPath path = parseDosName(name);
  const std::u16string start = startDirectoryOf(path);
  if (!path.absolute) {
    // A drive whose current directory is gone cannot be read.
    requireDirectory(verbatimPath(splitFullPath(start)), ErrorNumber::DeviceUnavailable);
  }
  return utf8FromHostPath(joinedPath(path, start, [](const std::u16string &directory) {
    requireDirectory(directory, ErrorNumber::PathNotFound);
  }));
}

} // namespace tagshift::runtime
