// The command tail on Windows: the raw command line of the process, not the
// C library's reading of it into arguments.
#include "runtime/command_tail.h"

#include "host_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tagshift::runtime {
namespace {

constexpr const wchar_t *kTailFileVariable = L"TAGSHIFT_TEST_TAIL_FILE";

// Started by the test below with the variable set, this program writes its
// command tail to the file it names and ends before any test runs.
const bool kWritesItsTailAndEnds = [] {
  wchar_t path[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(kTailFileVariable, path, MAX_PATH + 1) == 0) {
    return false;
  }
  const std::string tail = hostCommandTail({});
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool done =
      file != INVALID_HANDLE_VALUE &&
      WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr) != 0;
  ExitProcess(done ? 0 : 1);
}();

class HostCommandTail : public test::InTemporaryDirectory {
protected:
  // The tail of this test program started with `commandLine`.
  std::string tailOfChild(std::wstring commandLine) {
    const std::wstring tailFile = in(L"TAIL.TXT");
    EXPECT_NE(SetEnvironmentVariableW(kTailFileVariable, tailFile.c_str()), 0);
    wchar_t program[MAX_PATH + 1] = {};
    EXPECT_NE(GetModuleFileNameW(nullptr, program, MAX_PATH + 1), 0U);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableW(kTailFileVariable, nullptr);
    if (started == 0) {
      ADD_FAILURE() << "cannot start the child, error " << GetLastError();
      return {};
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(status, 0U);
    return test::readFile(tailFile);
  }
};

// The program's name is skipped by Windows' rules (a quoted name may hold
// blanks); the rest comes as typed: blanks, tabs and quotes kept, whatever
// the C library made of them, in code page 437.
TEST_F(HostCommandTail, IsTheCommandLineAfterTheProgramsNameAsTyped) {
  EXPECT_EQ(tailOfChild(L"\"C:\\Board Tools\\tagshift.exe\"   lf  \"A B\"\tm\u00fcll a\u20acb"),
            "   lf  \"A B\"\tm\x81ll a\x1a"
            "b");
  EXPECT_EQ(tailOfChild(L"tagshift"), "");
}

TEST_F(HostCommandTail, HoldsAtMost126Characters) {
  EXPECT_EQ(tailOfChild(L"tagshift LF " + std::wstring(200, L'x')), " LF " + std::string(122, 'x'));
}

} // namespace
} // namespace tagshift::runtime
