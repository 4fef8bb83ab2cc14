// The file services on Windows: DOS's sharing modes are Windows' own share
// modes, its read-only attribute the file's own attribute.
#include "runtime/host_file.h"

#include "runtime/host_error.h"
#include "runtime/run_time_error.h"
#include "runtime/windows/host_path.h"

#include <algorithm>
#include <limits>
#include <string>
#include <windows.h>

namespace tagshift::runtime {

namespace {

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

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &information) {
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
              information.nFileIndexLow};
}

bool isDirectory(const BY_HANDLE_FILE_INFORMATION &information) {
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An existing destination that must stay as it is: the source under another
// name, a file with the read-only attribute, or a directory. It is looked at
// through a handle that reads and writes nothing and lets everyone share
// the file, since the source's own handle refuses every writer, and a
// handle that asks to write would be refused as a sharing violation (70)
// where the file is the source. Windows' rule for the read-only attribute
// is checked here too, not left to Windows, as wine lets root write such a
// file. A missing destination has nothing to protect.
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
  if (identityOf(information) == source || readOnly || isDirectory(information)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenDestination);
  }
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
  identity = identityOf(information);
  return file;
}

HostFile openDestinationFile(std::string_view dosName, FileIdentity source) {
  const std::wstring path = windows::hostPathOf(dosName);
  refuseProtectedDestination(path, source);
  // Opened as it is, not cut: another program may have it open, and then
  // it must stay as it is. A missing file is made.
  const HANDLE handle = createFile(path, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(FileOperation::OpenDestination, ErrorSite::OpenDestination);
  }
  HostFile file(reinterpret_cast<HostFile::Native>(handle));
  // Held alone now: emptied.
  if (SetEndOfFile(handle) == 0) {
    raiseLastError(FileOperation::Write, ErrorSite::OpenDestination);
  }
  return file;
}

std::size_t readFileBlock(const HostFile &file, char *buffer, std::size_t capacity) {
  const auto asked =
      static_cast<DWORD>(std::min<std::size_t>(capacity, std::numeric_limits<DWORD>::max()));
  DWORD count = 0;
  if (ReadFile(handleOf(file), buffer, asked, &count, nullptr) == 0) {
    raiseLastError(FileOperation::Read, ErrorSite::ReadSource);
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

} // namespace tagshift::runtime
