#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"

#include <algorithm>

namespace tagshift::runtime {

namespace {

constexpr std::string_view kForbiddenSigns = "\"+,:;<=>[]|*?";

} // namespace

char dosUpperCase(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

bool entryNamesComponent(std::string_view entry, std::string_view component) {
  std::string entryBytes;
  if (!utf8ToCp437(entry, '\0', entryBytes) || entryBytes.size() != component.size()) {
    return false;
  }
  return std::equal(entryBytes.begin(), entryBytes.end(), component.begin(),
                    [](char a, char b) { return dosUpperCase(a) == b; });
}

std::optional<std::string> entryNamingComponent(std::span<const std::string> entries,
                                                std::string_view component) {
  std::optional<std::string> first;
  for (const std::string &entry : entries) {
    if (entryNamesComponent(entry, component) && (!first || entry < *first)) {
      first = entry;
    }
  }
  return first;
}

namespace {

bool isSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

bool isLetter(char byte) {
  const char upper = dosUpperCase(byte);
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
  std::transform(result.begin(), result.end(), result.begin(), dosUpperCase);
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

} // namespace

DosPath parseDosName(std::string_view name) {
  checkBytes(name);
  char drive = '\0';
  if (hasDrive(name)) {
    drive = dosUpperCase(name[0]);
    if (!hostHasDrive(drive)) {
      raiseRunTimeError(ErrorNumber::DeviceUnavailable, ErrorSite::ResolveName);
    }
    name.remove_prefix(2);
  }
  DosPath path;
  path.drive = drive;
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

} // namespace tagshift::runtime
