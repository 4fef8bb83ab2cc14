// The session on Windows: Ctrl-C and Ctrl-Break do not end the program,
// and a hardware failure is an error for it to report, never a message box.
#include "runtime/session.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tagshift::runtime {
namespace {

constexpr UINT kNoBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

TEST(WindowsSession, ReportsHardwareFailuresAsErrorsAndPutsTheErrorModeBack) {
  const UINT found = SetErrorMode(SEM_NOGPFAULTERRORBOX);
  {
    const Session session;
    EXPECT_EQ(GetErrorMode() & kNoBoxes, kNoBoxes);
    EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0U); // what was set stays set
  }
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOGPFAULTERRORBOX));
  SetErrorMode(found);
}

// Without the session's handler the system's own would end this process.
TEST(WindowsSession, IgnoresCtrlCAndCtrlBreak) {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0) {
    GTEST_SKIP() << "no console: wine gives a program one only on a terminal";
  }
  const Session session;
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    if (GenerateConsoleCtrlEvent(event, 0) == 0) {
      GTEST_SKIP() << "wine cannot raise a console event here (error " << GetLastError()
                   << "); the terminal test types Ctrl-C instead";
    }
  }
  // The handlers run on a thread of their own.
  Sleep(500);
  SUCCEED() << "still running";
}

} // namespace
} // namespace tagshift::runtime
