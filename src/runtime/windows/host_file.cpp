// The file services on Windows: DOS's sharing modes are Windows' own share
// modes, its read-only attribute the file's own attribute.
#include "runtime/host_file.h"

#include "runtime/host_error.h"
#include "runtime/run_time_error.h"
#include "runtime/windows/file_id.h"
#include "runtime/windows/host_path.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <windows.h>

namespace tagshift::runtime {

namespace {

// The pauses before the destination's open is tried again after a sharing
// violation: a quarter of a second in all.
constexpr DWORD kSharingRetryPauses[] = {10, 20, 40, 80, 100}; // milliseconds
static_assert(std::accumulate(std::begin(kSharingRetryPauses), std::end(kSharingRetryPauses),
                              DWORD{0}) <= 250);

// A HostFile keeps its HANDLE as the integer the pointer is.
HANDLE handleOf(HostFile::Native native) {
  return reinterpret_cast<HANDLE>(native); // NOLINT(performance-no-int-to-ptr)
}

HANDLE handleOf(const HostFile &file) {
  return handleOf(file.get());
}

// The handle, or INVALID_HANDLE_VALUE with the cause in GetLastError.
HANDLE createFile(const std::wstring &path, DWORD access, DWORD sharing, DWORD disposition,
                  DWORD flags) {
  return CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

[[noreturn]] void raiseLastError(FileOperation operation, ErrorSite site) {
  raiseHostError(operation, static_cast<int>(GetLastError()), site);
}

BY_HANDLE_FILE_INFORMATION informationOf(HANDLE handle, FileOperation operation, ErrorSite site) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) {
    raiseLastError(operation, site);
  }
  return information;
}

// The destination's open, which shares nothing, still refuses the
// source's own file where the identity is unknown.
FileIdentity identityOf(HANDLE handle) {
  return windows::identityOfHandle(handle);
}

// What any handle on a file shows of it besides its ID.
struct FileState {
  LONGLONG size = 0;
  LONGLONG lastWrite = 0;
  LONGLONG change = 0;
  DWORD links = 0;

  bool operator==(const FileState &) const = default;
};

// Unset when the file system cannot tell.
std::optional<FileState> stateOf(HANDLE handle) {
  FILE_BASIC_INFO times{};
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) == 0 ||
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) == 0) {
    return std::nullopt;
  }
  return FileState{standard.EndOfFile.QuadPart, times.LastWriteTime.QuadPart,
                   times.ChangeTime.QuadPart, standard.NumberOfLinks};
}

// Standard output redirected into the source or the destination would take
// the screen's texts into the converted lines. A redirection that cmd
// opens holds the file like any other program and meets the share modes
// first (70); one that a POSIX shell under wine hands over holds no share
// mode at all, and only the file's identity tells it. wine names no volume
// for such a handle: its file ID, with the size and times that both
// handles show, stands in for the identity then. Not the same where the
// handle is none, a console or a file of unknown identity.
bool isStandardOutput(HANDLE file, const FileIdentity &identity) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    return false;
  }
  const FileIdentity outputIdentity = identityOf(output);
  if (isSameFile(outputIdentity, identity)) {
    return true;
  }
  if (!hasFileIdOf(outputIdentity, identity)) {
    return false;
  }
  const std::optional<FileState> outputState = stateOf(output);
  return outputState.has_value() && outputState == stateOf(file);
}

bool isDirectory(const BY_HANDLE_FILE_INFORMATION &information) {
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An existing destination that must stay as it is: the source under another
// name (where both identities are known), a file with the read-only
// attribute, or a directory. It is looked at through a handle that reads
// and writes nothing and lets everyone share the file, since the source's
// own handle refuses every writer, and a handle that asks to write would be
// refused as a sharing violation (70) where the file is the source.
// Windows' rule for the read-only attribute is checked here too, not left
// to Windows, as wine lets root write such a file. A missing destination
// has nothing to protect.
void refuseProtectedDestination(const std::wstring &path, FileIdentity source) {
  const HANDLE probe = createFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (probe == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      return;
    }
    raiseLastError(FileOperation::OpenDestination, ErrorSite::OpenDestination);
  }
  const HostFile held(reinterpret_cast<HostFile::Native>(probe));
  const BY_HANDLE_FILE_INFORMATION information =
      informationOf(probe, FileOperation::OpenDestination, ErrorSite::OpenDestination);
  const bool readOnly = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (isSameFile(identityOf(probe), source) || readOnly || isDirectory(information)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenDestination);
  }
}

// Opened as it is, not cut: another program may have it open, and then it
// must stay as it is. A missing file is made. Virus scanners, the search
// indexer and sync clients look into a new file for a few milliseconds, so
// a sharing violation is tried again over a quarter of a second before it
// stands; a program that really holds the file holds it longer. Read
// access comes with the write access, as Windows advises for a file made
// across a network, where writing alone may now and then be refused.
HANDLE openAlone(const std::wstring &path) {
  const auto open = [&path] {
    return createFile(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  };
  HANDLE handle = open();
  for (const DWORD pause : kSharingRetryPauses) {
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) {
      break;
    }
    Sleep(pause);
    handle = open();
  }
  return handle;
}

// The end of a file on a disk below the position read to: the file was
// cut while it was read. Pipes and devices have no size to compare.
void refuseEndBelowReadPosition(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return;
  }
  LARGE_INTEGER size{};
  LARGE_INTEGER position{};
  if (GetFileSizeEx(handle, &size) == 0 ||
      SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
    raiseLastError(FileOperation::Read, ErrorSite::ReadSource);
  }
  refuseEndOfCutFile(static_cast<std::uint64_t>(size.QuadPart),
                     static_cast<std::uint64_t>(position.QuadPart));
}

} // namespace

int HostFile::close() {
  if (!isOpen()) {
    return 0;
  }
  return CloseHandle(handleOf(release())) != 0 ? 0 : static_cast<int>(GetLastError());
}

HostFile openSourceFile(std::string_view dosName, FileIdentity &identity) {
  const std::wstring path = windows::hostPathOf(dosName);
  const HANDLE handle = createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(FileOperation::OpenSource, ErrorSite::OpenSource);
  }
  HostFile file(reinterpret_cast<HostFile::Native>(handle));
  const BY_HANDLE_FILE_INFORMATION information =
      informationOf(handle, FileOperation::OpenSource, ErrorSite::OpenSource);
  // Windows refuses to open a directory this way; wine need not.
  if (isDirectory(information)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  identity = identityOf(handle);
  if (isStandardOutput(handle, identity)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  return file;
}

HostFile openDestinationFile(std::string_view dosName, FileIdentity source) {
  const std::wstring path = windows::hostPathOf(dosName);
  refuseProtectedDestination(path, source);
  const HANDLE handle = openAlone(path);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(FileOperation::OpenDestination, ErrorSite::OpenDestination);
  }
  HostFile file(reinterpret_cast<HostFile::Native>(handle));
  // Looked at once the file is held: a redirection that cmd opened has
  // been met by the open as another holder.
  if (isStandardOutput(handle, identityOf(handle))) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenDestination);
  }
  // Held alone now: emptied.
  if (SetEndOfFile(handle) == 0) {
    raiseLastError(FileOperation::Write, ErrorSite::OpenDestination);
  }
  return file;
}

std::size_t readFileBlock(const HostFile &file, char *buffer, std::size_t capacity) {
  const auto asked =
      static_cast<DWORD>(std::min<std::size_t>(capacity, std::numeric_limits<DWORD>::max()));
  const HANDLE handle = handleOf(file);
  DWORD count = 0;
  if (ReadFile(handle, buffer, asked, &count, nullptr) == 0) {
    raiseLastError(FileOperation::Read, ErrorSite::ReadSource);
  }
  if (count == 0) {
    refuseEndBelowReadPosition(handle);
  }
  return count;
}

BlockWrite writeFileBlock(const HostFile &file, const char *bytes, std::size_t count) {
  const auto asked =
      static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
  DWORD written = 0;
  if (WriteFile(handleOf(file), bytes, asked, &written, nullptr) == 0) {
    // What the system took before it failed counts; the next write meets
    // the failure again and reports it.
    if (written > 0) {
      return {written, 0};
    }
    return {0, static_cast<int>(GetLastError())};
  }
  return {written, 0};
}

namespace windows {

FileIdentity identityOfHandle(HANDLE handle) {
  FILE_ID_INFO information{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &information, sizeof information) == 0) {
    return {};
  }
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  static_assert(sizeof information.FileId.Identifier == sizeof low + sizeof high);
  // The ID's bytes are little-endian, as every Windows processor is.
  std::memcpy(&low, information.FileId.Identifier, sizeof low);
  std::memcpy(&high, information.FileId.Identifier + sizeof low, sizeof high);
  return identityOfFileId(information.VolumeSerialNumber, low, high);
}

} // namespace windows

} // namespace tagshift::runtime
