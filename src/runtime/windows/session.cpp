// The run's settings on Windows: Ctrl-C and Ctrl-Break are ignored; a
// hardware failure is an error, never a message box; closing the console
// window gives the console back before the program ends.
#include "runtime/session.h"

#include "runtime/windows/console_hand_over.h"

#include <windows.h>

namespace tagshift::runtime {

namespace {

UINT gFoundErrorMode = 0;

// Runs on a thread of its own. Ctrl-C and Ctrl-Break are ignored; when the
// console window is closed (or a logoff or shutdown event comes, which
// Windows sends to services only), the console is given back before the
// system's default handling ends the process.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
    return TRUE;
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    windows::giveBackConsoleForEnd();
    return FALSE;
  default:
    return FALSE;
  }
}

} // namespace

// A drive without a medium or a failing disk is a run-time error for the
// program to report, never a message box that waits for a user who may not
// be there.
Session::Session() {
  gFoundErrorMode = GetErrorMode();
  SetErrorMode(gFoundErrorMode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

Session::~Session() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  SetErrorMode(gFoundErrorMode);
}

} // namespace tagshift::runtime
