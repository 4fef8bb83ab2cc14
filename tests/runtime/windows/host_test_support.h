// What the tests of the Windows host share: a temporary directory that is
// the current one while a test runs, and files made and read back with the
// system's own calls.
#pragma once

#include "../error_of.h"
#include "runtime/host_file.h"
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <windows.h>

namespace tagshift::runtime::test {

// Whether the tests run under wine, which differs from Windows here and
// there: wine's ntdll exports a function that tells its version.
inline bool runningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// `path` with \\?\ before it, as the file services name a file.
inline std::wstring verbatim(const std::wstring &path) {
  return L"\\\\?\\" + path;
}

// The UTF-8 of a UTF-16 text without lone surrogates.
inline std::string utf8Of(const std::wstring &path) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

inline void writeFile(const std::wstring &path, std::string_view bytes) {
  const HANDLE file = CreateFileW(verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot make the file, error " << GetLastError();
  DWORD written = 0;
  EXPECT_NE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), 0);
  EXPECT_EQ(written, bytes.size());
  CloseHandle(file);
}

// What the file holds, or "(missing)".
inline std::string readFile(const std::wstring &path) {
  const HANDLE file =
      CreateFileW(verbatim(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "(missing)";
  }
  std::string bytes;
  char block[4096];
  DWORD count = 0;
  while (ReadFile(file, block, sizeof block, &count, nullptr) != 0 && count > 0) {
    bytes.append(block, count);
  }
  CloseHandle(file);
  return bytes;
}

// Everything left to read of an open file, in the program's own blocks.
inline std::string readAll(const HostFile &file) {
  std::string bytes;
  char block[512];
  while (const std::size_t count = readFileBlock(file, block, sizeof block)) {
    bytes.append(block, count);
  }
  return bytes;
}

inline bool exists(const std::wstring &path) {
  return GetFileAttributesW(verbatim(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fresh directory under the user's temporary directory, the current one
// while the test runs, removed with all it holds afterwards.
class InTemporaryDirectory : public testing::Test {
protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0U);
    wchar_t longForm[32768] = {};
    ASSERT_NE(GetLongPathNameW(temporary, longForm, 32768), 0U);
    static unsigned counter = 0;
    directory_ = std::wstring(longForm) + L"tagshift-" + std::to_wstring(GetCurrentProcessId()) +
                 L"-" + std::to_wstring(++counter);
    ASSERT_NE(CreateDirectoryW(directory_.c_str(), nullptr), 0) << GetLastError();
    previous_.resize(GetCurrentDirectoryW(0, nullptr));
    previous_.resize(GetCurrentDirectoryW(static_cast<DWORD>(previous_.size()), previous_.data()));
    ASSERT_NE(SetCurrentDirectoryW(directory_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_NE(SetCurrentDirectoryW(previous_.c_str()), 0);
    removeTree(directory_);
  }

  // The full path of `name` in the temporary directory.
  std::wstring in(std::wstring_view name) const { return directory_ + L"\\" + std::wstring(name); }

  static void makeDirectory(const std::wstring &path) {
    ASSERT_NE(CreateDirectoryW(verbatim(path).c_str(), nullptr), 0) << GetLastError();
  }

  std::wstring directory_;

private:
  static void removeTree(const std::wstring &path) {
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = FindFirstFileW(verbatim(path + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") {
          continue;
        }
        const std::wstring child = path + L"\\" + name;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          removeTree(child);
        } else {
          SetFileAttributesW(verbatim(child).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(verbatim(child).c_str());
        }
      } while (FindNextFileW(listing, &entry) != 0);
      FindClose(listing);
    }
    RemoveDirectoryW(verbatim(path).c_str());
  }

  std::wstring previous_;
};

} // namespace tagshift::runtime::test
