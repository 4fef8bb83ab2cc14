// Starts a Windows program alone on this helper's console, as Explorer
// starts one in a console of its own: the program shares the console, and
// the helper leaves it before the program runs, so that GetConsoleProcessList
// finds the program alone there. Under wine, whose console on a terminal
// is the only one whose keys a test can type, this is how a program gets
// a console of its own that can be read.
//
//   start_alone PROGRAM [ARGUMENT...]
//
// Exit status: the program's, or 125 when it could not be started.
#include <windows.h>

#include <string>

namespace {

constexpr int kNotStarted = 125;

// An argument as the program's command line holds it: in quotes when it
// holds a blank (the tests' arguments hold no quotes or backslashes
// before one).
std::wstring quoted(const std::wstring &argument) {
  if (!argument.empty() && argument.find_first_of(L" \t") == std::wstring::npos) {
    return argument;
  }
  return L"\"" + argument + L"\"";
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    return kNotStarted;
  }
  std::wstring commandLine = quoted(argv[1]);
  for (int i = 2; i < argc; ++i) {
    commandLine += L" " + quoted(argv[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &process)) {
    return kNotStarted;
  }
  FreeConsole();
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  DWORD status = kNotStarted;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
