// Placeholder until the Windows file services are written.
#include "runtime/host_file.h"

#include "runtime/dos_name.h"
#include "runtime/host_error.h"
#include "runtime/run_time_error.h"

#include <string>
#include <windows.h>

namespace tagshift::runtime {

namespace {

HANDLE handleOf(const HostFile &file) {
  return reinterpret_cast<HANDLE>(file.get());
}

std::wstring wideOf(const std::string &utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

HostFile openOrRaise(std::string_view dosName, DWORD access, DWORD sharing, DWORD disposition,
                     FileOperation operation, ErrorSite site) {
  const HANDLE handle = CreateFileW(wideOf(resolveDosName(dosName)).c_str(), access, sharing,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseHostError(operation, static_cast<int>(GetLastError()), site);
  }
  return HostFile(reinterpret_cast<HostFile::Native>(handle));
}

} // namespace

int HostFile::close() {
  if (!isOpen()) {
    return 0;
  }
  return CloseHandle(reinterpret_cast<HANDLE>(release())) != 0 ? 0
                                                               : static_cast<int>(GetLastError());
}

HostFile openSourceFile(std::string_view dosName, FileIdentity &identity) {
  identity = {};
  return openOrRaise(dosName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                     FileOperation::OpenSource, ErrorSite::OpenSource);
}

HostFile openDestinationFile(std::string_view dosName, FileIdentity /*source*/) {
  HostFile file = openOrRaise(dosName, GENERIC_WRITE, 0, OPEN_ALWAYS,
                              FileOperation::OpenDestination, ErrorSite::OpenDestination);
  SetEndOfFile(handleOf(file));
  return file;
}

std::size_t readFileBlock(const HostFile &file, char *buffer, std::size_t capacity) {
  DWORD count = 0;
  if (ReadFile(handleOf(file), buffer, static_cast<DWORD>(capacity), &count, nullptr) == 0) {
    raiseHostError(FileOperation::Read, static_cast<int>(GetLastError()), ErrorSite::ReadSource);
  }
  return count;
}

BlockWrite writeFileBlock(const HostFile &file, const char *bytes, std::size_t count) {
  DWORD written = 0;
  if (WriteFile(handleOf(file), bytes, static_cast<DWORD>(count), &written, nullptr) == 0) {
    return {0, static_cast<int>(GetLastError())};
  }
  return {written, 0};
}

} // namespace tagshift::runtime
