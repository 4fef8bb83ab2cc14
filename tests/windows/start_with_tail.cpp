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
// this helper's. TAGSHIFT_STANDARD_OUTPUT, when set to ">X:\FILE" or
// ">>X:\FILE", redirects the program's standard output to that file as cmd
// does for "> FILE" and ">> FILE": opened by this helper, sharing reading
// and writing, emptied or written at its end.
//
// Exit status: the program's, or 125 when it could not be started.
#include <windows.h>

#include <string>

namespace {

constexpr int kNotStarted = 125;
constexpr int kStartAttempts = 3;
constexpr const wchar_t *kTailVariable = L"TAGSHIFT_COMMAND_TAIL";
constexpr const wchar_t *kOutputVariable = L"TAGSHIFT_STANDARD_OUTPUT";

void complain(const char *text) {
  DWORD written = 0;
  const std::string line = std::string("start_with_tail: ") + text + ": Win32 error " +
                           std::to_string(GetLastError()) + "\r\n";
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

// The variable's text, removed from the environment; empty when it is not
// set.
std::wstring takeVariable(const wchar_t *name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring text(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, text.data(), size);
  text.resize(length);
  SetEnvironmentVariableW(name, nullptr);
  return text;
}

// The standard output cmd gives a program for "> FILE" or ">> FILE", or
// this helper's own when the redirection is empty; INVALID_HANDLE_VALUE
// when the file cannot be opened.
HANDLE redirectedOutput(const std::wstring &redirection) {
  if (redirection.empty()) {
    return GetStdHandle(STD_OUTPUT_HANDLE);
  }
  const bool append = redirection.starts_with(L">>");
  const std::wstring file = redirection.substr(append ? 2 : 1);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE output =
      CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                  append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output != INVALID_HANDLE_VALUE && append) {
    SetFilePointer(output, 0, nullptr, FILE_END);
  }
  return output;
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
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"" + takeVariable(kTailVariable);
  const HANDLE output = redirectedOutput(takeVariable(kOutputVariable));
  if (output == INVALID_HANDLE_VALUE) {
    complain("cannot open the file for standard output");
    return kNotStarted;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Wine on a busy machine now and then fails to make the process at all
  // (ERROR_INTERNAL_ERROR); the program has not run then, and is started
  // again.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, creationFlags(),
                       nullptr, nullptr, &startup, &process)) {
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
      complain("cannot start the program");
      return kNotStarted;
    }
    Sleep(50);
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
