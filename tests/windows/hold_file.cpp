// A second Windows program that holds a file open while tagshift runs:
//
//   hold_file ACCESS SHARE NAME [lock | MILLISECONDS]
//
// ACCESS is what it opens the file for (read, write, readwrite), SHARE what
// it lets others do meanwhile (none, read, write, readwrite); with "lock" it
// also locks the whole file exclusively (LockFileEx). When it holds the
// file it writes "holding NAME" and a line end to standard output, then
// keeps the file until its standard input ends. Given a number of
// milliseconds instead, it lets the file go that long after the first byte
// comes on its standard input, as a virus scanner or an indexer that looks
// into a new file for a moment does, and then waits for the end. Under
// wine the share modes live in wineserver, so only a Windows program under
// the same server sees them: a Linux process's open would not.
//
// Exit status: 0 after holding the file, 1 when it could not open or lock
// it (the Win32 error number on standard error), 2 for a wrong command line.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>

namespace {

constexpr int kHeld = 0;
constexpr int kNotOpened = 1;
constexpr int kUsage = 2;

struct NamedFlags {
  const wchar_t *name;
  DWORD flags;
};

constexpr NamedFlags kAccesses[] = {
    {L"read", GENERIC_READ},
    {L"write", GENERIC_WRITE},
    {L"readwrite", GENERIC_READ | GENERIC_WRITE},
};

constexpr NamedFlags kShareModes[] = {
    {L"none", 0},
    {L"read", FILE_SHARE_READ},
    {L"write", FILE_SHARE_WRITE},
    {L"readwrite", FILE_SHARE_READ | FILE_SHARE_WRITE},
};

template <std::size_t Count>
std::optional<DWORD> flagsNamed(const NamedFlags (&table)[Count], const wchar_t *name) {
  for (const NamedFlags &entry : table) {
    if (std::wcscmp(entry.name, name) == 0) {
      return entry.flags;
    }
  }
  return std::nullopt;
}

void writeTo(DWORD standardHandle, const std::string &text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(standardHandle), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

// The name as UTF-8, for the line that says the file is held.
std::string utf8(const wchar_t *text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back(); // the terminating NUL
  return bytes;
}

// Reads standard input until a byte comes or it ends.
void awaitInput() {
  char byte = 0;
  DWORD count = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr);
}

// The number of milliseconds that the argument is, if it is one.
std::optional<DWORD> millisecondsIn(const wchar_t *text) {
  wchar_t *end = nullptr;
  const unsigned long value = std::wcstoul(text, &end, 10);
  if (end == text || *end != L'\0' || value > 60000) {
    return std::nullopt;
  }
  return static_cast<DWORD>(value);
}

// Reads standard input until it ends or fails.
void awaitEndOfInput() {
  char buffer[64];
  DWORD count = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
         count > 0) {
  }
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  const bool lock = argc == 5 && std::wcscmp(argv[4], L"lock") == 0;
  const std::optional<DWORD> letGoAfter =
      argc == 5 && !lock ? millisecondsIn(argv[4]) : std::nullopt;
  if (argc != 4 && !lock && !letGoAfter.has_value()) {
    writeTo(STD_ERROR_HANDLE, "usage: hold_file read|write|readwrite "
                              "none|read|write|readwrite NAME [lock | MILLISECONDS]\r\n");
    return kUsage;
  }
  const std::optional<DWORD> access = flagsNamed(kAccesses, argv[1]);
  const std::optional<DWORD> share = flagsNamed(kShareModes, argv[2]);
  if (!access.has_value() || !share.has_value()) {
    writeTo(STD_ERROR_HANDLE, "hold_file: unknown access or share mode\r\n");
    return kUsage;
  }
  // Opens an existing file only: the tests hold what they made themselves.
  const HANDLE file =
      CreateFileW(argv[3], *access, *share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    writeTo(STD_ERROR_HANDLE, "hold_file: cannot open " + utf8(argv[3]) + ": Win32 error " +
                                  std::to_string(GetLastError()) + "\r\n");
    return kNotOpened;
  }
  OVERLAPPED whole{};
  if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                          MAXDWORD, &whole)) {
    writeTo(STD_ERROR_HANDLE, "hold_file: cannot lock " + utf8(argv[3]) + ": Win32 error " +
                                  std::to_string(GetLastError()) + "\r\n");
    return kNotOpened;
  }
  writeTo(STD_OUTPUT_HANDLE, "holding " + utf8(argv[3]) + "\r\n");
  if (letGoAfter.has_value()) {
    awaitInput();
    Sleep(*letGoAfter);
  } else {
    awaitEndOfInput();
  }
  CloseHandle(file);
  awaitEndOfInput();
  return kHeld;
}
