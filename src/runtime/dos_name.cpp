#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

constexpr char kCurrentDrive = 'C';
constexpr std::string_view kForbiddenSigns = "\"+,:;<=>[]|*?";

char upperCase(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

bool isSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

bool isLetter(char byte) {
  const char upper = upperCase(byte);
  return upper >= 'A' && upper <= 'Z';
}

bool hasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && isLetter(name[0]);
}

void checkBytes(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const bool driveColon = i == 1 && hasDrive(name);
    if (byte < 32 || (!driveColon && kForbiddenSigns.find(name[i]) != std::string_view::npos)) {
      raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
    }
  }
}

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// A directory entry pads its name and extension with blanks, so blanks at
// the end of either part are not part of the name.
std::string normalisedComponent(std::string_view component) {
  const std::size_t dot = component.find('.');
  if (component.find('.', dot == std::string_view::npos ? dot : dot + 1) !=
      std::string_view::npos) {
    raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
  }
  const std::string_view stem = trimTrailingBlanks(component.substr(0, dot));
  if (stem.empty()) {
    raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
  }
  std::string result(stem);
  if (dot != std::string_view::npos) {
    const std::string_view extension = trimTrailingBlanks(component.substr(dot + 1));
    if (!extension.empty()) {
      result += '.';
      result += extension;
    }
  }
  std::transform(result.begin(), result.end(), result.begin(), upperCase);
  return result;
}

void addComponent(DosPath &path, std::string_view component) {
  if (component == ".") {
    return;
  }
  if (component == "..") {
    if (!path.components.empty()) {
      path.components.pop_back();
    } else if (path.absolute) {
      raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
    } else {
      ++path.parentSteps;
    }
    return;
  }
  path.components.push_back(normalisedComponent(component));
}

std::size_t fullPathLength(const DosPath &path) {
  std::size_t length = 3; // "C:\"
  for (const auto &component : path.components) {
    length += component.size() + 1;
  }
  return path.components.empty() ? length : length - 1;
}

std::vector<std::string> hostComponents(std::string_view hostPath) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start < hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) {
      end = hostPath.size();
    }
    if (end > start) {
      components.emplace_back(hostPath.substr(start, end - start));
    }
    start = end + 1;
  }
  return components;
}

std::string currentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      raiseRunTimeError(ErrorNumber::DeviceUnavailable, ErrorSite::ResolveName);
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string joinHostPath(const std::vector<std::string> &components) {
  std::string path;
  for (const auto &component : components) {
    path += '/';
    path += component;
  }
  return path.empty() ? "/" : path;
}

// Does the host entry `entry` stand for the DOS component `component`?
bool matchesComponent(std::string_view entry, std::string_view component) {
  std::string entryBytes;
  if (!utf8ToCp437(entry, '\0', entryBytes) || entryBytes.size() != component.size()) {
    return false;
  }
  return std::equal(entryBytes.begin(), entryBytes.end(), component.begin(),
                    [](char a, char b) { return upperCase(a) == b; });
}

// The entry of `directory` that the component names: the exact (upper-case)
// spelling when it exists, else the first match in byte order, else the
// spelling given.
std::string matchingEntry(const std::string &directory, std::string_view component) {
  std::string spelling = cp437ToUtf8(component);
  struct stat status {};
  const std::string exact = directory == "/" ? "/" + spelling : directory + "/" + spelling;
  if (lstat(exact.c_str(), &status) == 0) {
    return spelling;
  }
  std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(directory.c_str()), closedir);
  if (!listing) {
    return spelling;
  }
  std::string best;
  while (const dirent *entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (matchesComponent(name, component) && (best.empty() || name < best)) {
      best = name;
    }
  }
  return best.empty() ? spelling : best;
}

bool isDirectory(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

DosPath parseDosName(std::string_view name) {
  checkBytes(name);
  if (hasDrive(name)) {
    if (upperCase(name[0]) != kCurrentDrive) {
      raiseRunTimeError(ErrorNumber::DeviceUnavailable, ErrorSite::ResolveName);
    }
    name.remove_prefix(2);
  }
  DosPath path;
  path.absolute = !name.empty() && isSeparator(name.front());
  if (path.absolute) {
    name.remove_prefix(1);
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) {
      ++end;
    }
    const std::string_view component = name.substr(start, end - start);
    if (component.empty()) {
      raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
    }
    addComponent(path, component);
    start = end + 1;
  }
  if (fullPathLength(path) > kMaxFullPathLength) {
    raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
  }
  return path;
}

namespace {

// The host path of a validated name: the current directory's own path for a
// relative name, and below it each component as matchingEntry finds it.
std::string hostPathOf(const DosPath &path) {
  std::vector<std::string> host;
  if (!path.absolute) {
    // The current directory is taken as it is: its names and its length
    // never make a name typed in it fail.
    host = hostComponents(currentDirectory());
    if (path.parentSteps > host.size()) {
      raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
    }
    host.resize(host.size() - path.parentSteps);
  }
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const std::string directory = joinHostPath(host);
    host.push_back(matchingEntry(directory, path.components[i]));
    const bool last = i + 1 == path.components.size();
    if (!last && !isDirectory(joinHostPath(host))) {
      raiseRunTimeError(ErrorNumber::PathNotFound, ErrorSite::ResolveName);
    }
  }
  return joinHostPath(host);
}

} // namespace

std::string resolveDosName(std::string_view name) {
  return hostPathOf(parseDosName(name));
}

} // namespace tagshift::runtime
