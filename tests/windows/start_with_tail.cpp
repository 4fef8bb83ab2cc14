// Starts a Windows program with a command tail given byte for byte, as cmd
// starts what is typed at its prompt:
//
//   TAGSHIFT_COMMAND_TAIL=' LF WELCOME' start_with_tail PROGRAM [X:\DIR...]
//
// wine would build the command line from Linux arguments by the C
// run-time's quoting rules (a blank inside an argument brings quotes, an
// empty argument becomes ""), so the tail could not hold what a user types
// at cmd's prompt. Here the command line is PROGRAM in quotes followed by
// the variable's text unchanged; the variable is removed from what the
// program inherits. Each X:\DIR becomes the current directory of drive X:
// in the variable "=X:", where cmd keeps them for its children. The
// program shares this helper's standard handles and
// console (it gets none when the helper has none), and its exit status is
// this helper's.
//
// Exit status: the program's, or 125 when it could not be started.
#include <windows.h>

#include <string>

namespace {

constexpr int kNotStarted = 125;
constexpr const wchar_t *kTailVariable = L"TAGSHIFT_COMMAND_TAIL";

void complain(const char *text) {
  DWORD written = 0;
  const std::string line = std::string("start_with_tail: ") + text + ": Win32 error " +
                           std::to_string(GetLastError()) + "\r\n";
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

// The variable's text; empty when it is not set.
std::wstring takeTail() {
  const DWORD size = GetEnvironmentVariableW(kTailVariable, nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring tail(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(kTailVariable, tail.data(), size);
  tail.resize(length);
  SetEnvironmentVariableW(kTailVariable, nullptr);
  return tail;
}

// Without a console of its own, a console program started from here would
// get a new one; it must be as console-less as this helper.
DWORD creationFlags() {
  return GetConsoleWindow() == nullptr && GetConsoleCP() == 0 ? DETACHED_PROCESS : 0;
}

} // namespace

// "=X:" set to X:\DIR; false when the argument names no drive.
bool setDriveDirectory(const std::wstring &directory) {
  if (directory.size() < 3 || directory[1] != L':' || directory[2] != L'\\') {
    return false;
  }
  const std::wstring variable = L"=" + directory.substr(0, 2);
  return SetEnvironmentVariableW(variable.c_str(), directory.c_str()) != 0;
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    complain("usage: start_with_tail PROGRAM [X:\\DIR...], with the tail in "
             "TAGSHIFT_COMMAND_TAIL");
    return kNotStarted;
  }
  for (int i = 2; i < argc; ++i) {
    if (!setDriveDirectory(argv[i])) {
      SetLastError(ERROR_BAD_ARGUMENTS);
      complain("a drive's directory must begin with its letter, a colon and a backslash");
      return kNotStarted;
    }
  }
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"" + takeTail();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, creationFlags(), nullptr,
                      nullptr, &startup, &process)) {
    complain("cannot start the program");
    return kNotStarted;
  }
  CloseHandle(process.hThread);
  DWORD status = kNotStarted;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    complain("cannot wait for the program");
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
