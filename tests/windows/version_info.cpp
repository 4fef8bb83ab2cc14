// Prints the version resource of a Windows program as Windows reads it
// (GetFileVersionInfo, the same call Explorer's Properties and PowerShell's
// Get-Item make): the fixed file version, then one NAME=VALUE line for
// each string of the US English, Unicode block.
//
//   version_info PROGRAM.exe
//
// Exit status: 0 when the resource was read, 1 when the file has none.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t *kNames[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                                     L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                                     L"ProductName",  L"ProductVersion"};

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: version_info PROGRAM.exe\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, data.data())) {
    std::fwprintf(stderr, L"version_info: no version resource (error %lu)\n", GetLastError());
    return 1;
  }
  void *value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    std::wprintf(L"FILEVERSION=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
                 LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                 LOWORD(fixed->dwFileVersionLS));
  }
  for (const wchar_t *name : kNames) {
    std::wstring query = L"\\StringFileInfo\\040904B0\\";
    query += name;
    if (VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0) {
      std::wprintf(L"%ls=%ls\n", name, static_cast<const wchar_t *>(value));
    } else {
      std::wprintf(L"%ls is missing\n", name);
    }
  }
  return 0;
}
