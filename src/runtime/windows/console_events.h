// The handlers of console events that the sessions install, and what the
// sessions take for their runs with them. Windows calls each handler on a
// thread of its own, the one installed last first, for Ctrl-C, Ctrl-Break,
// the console window closed, a logoff and a shutdown.
#pragma once

#include <windows.h>

namespace tagshift::runtime::windows {

// The program's session (session.cpp): the console given back before a
// closed window ends the process.
BOOL WINAPI onConsoleEvent(DWORD event);

// A run that makes temporary files (host_paths.cpp): the one being written
// removed before the process ends.
BOOL WINAPI removeTemporaryOnEnd(DWORD event);

// What a session takes for its run and puts back as found at its end: a
// drive without a medium or a failing disk is a failure for the program
// to report, never a message box that waits for a user who may not be
// there; and its handler gets the console's events.
class SessionSettings {
public:
  explicit constexpr SessionSettings(PHANDLER_ROUTINE handler) noexcept : handler_(handler) {}

  void take() noexcept {
    foundErrorMode_ = GetErrorMode();
    SetErrorMode(foundErrorMode_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(handler_, TRUE);
  }

  void giveBack() noexcept {
    SetConsoleCtrlHandler(handler_, FALSE);
    SetErrorMode(foundErrorMode_);
  }

private:
  PHANDLER_ROUTINE handler_;
  UINT foundErrorMode_ = 0;
};

} // namespace tagshift::runtime::windows
