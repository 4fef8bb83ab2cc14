// DOS names on Windows: the drives and each drive's current directory are
// Windows' own, and so is the matching of names without regard to case,
// except in a folder marked case-sensitive, where a component is matched
// against the folder's entries as on Linux. A name is made a full path as
// DOS made it one (windows_path.h), and then handed to Windows in the form
// that it takes as it stands, so that CON.ANS or AUX.CVT is a file here as
// it is on Linux, never a device.
#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"
#include "runtime/windows/folder_listing.h"
#include "runtime/windows/host_path.h"
#include "runtime/windows_path.h"
#include "runtime/wtf8.h"

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tagshift::runtime {

namespace windows {

namespace {

[[noreturn]] void raiseResolveError(ErrorNumber number) {
  raiseRunTimeError(number, ErrorSite::ResolveName);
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

bool entryIsMissing(const std::u16string &path) {
  if (GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str())) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::vector<std::string> namesIn(const std::u16string &folder) {
  return listFolder(entryOfDirectory(folder, u"*")).names;
}

// The component's own spelling where Windows finds it, else the entry that
// stands for it in a folder that matches names exactly, else its own
// spelling again, for the open to find missing.
std::u16string spellingIn(const FolderView &folders, const std::u16string &directory,
                          std::string_view component) {
  std::u16string given = cp437ToUtf16(component);
  if (!folders.entryIsMissing(entryOfDirectory(directory, given))) {
    return given;
  }
  const std::optional<std::string> entry =
      entryNamingComponent(folders.namesIn(directory), component);
  return entry ? utf16FromWtf8(*entry) : given;
}

} // namespace

const FolderView &systemFolderView() {
  static const FolderView folders{entryIsMissing, namesIn};
  return folders;
}

std::wstring hostPathOf(std::string_view dosName, const FolderView &folders) {
  const DosPath path = parseDosName(dosName);
  const std::u16string start = startDirectoryOf(path);
  if (!path.absolute) {
    // A drive whose current directory is gone cannot be read.
    requireDirectory(verbatimDirectory(start), ErrorNumber::DeviceUnavailable);
  }
  const FullHostPath full = fullHostPath(
      path, start, [&folders](const std::u16string &directory, std::string_view component) {
        return spellingIn(folders, directory, component);
      });
  for (const std::u16string &directory : full.directoriesOnTheWay) {
    requireDirectory(directory, ErrorNumber::PathNotFound);
  }
  return {full.path.begin(), full.path.end()};
}

} // namespace windows

bool hostHasDrive(char letter) {
  if (letter < 'A' || letter > 'Z') {
    return false;
  }
  return ((GetLogicalDrives() >> (letter - 'A')) & 1U) != 0;
}

} // namespace tagshift::runtime
