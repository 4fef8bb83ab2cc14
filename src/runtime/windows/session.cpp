// The run's settings on Windows: Ctrl-C and Ctrl-Break are ignored; a
// hardware failure is an error, never a message box; closing the console
// window gives the console back before the program ends.
#include "runtime/session.h"

#include "runtime/windows/console_events.h"
#include "runtime/windows/console_hand_over.h"

#include <windows.h>

namespace tagshift::runtime {

namespace windows {

// Ctrl-C and Ctrl-Break are ignored. When the console window is closed,
// the console is given back before the system's default handling ends the
// process. A logoff or a shutdown reaches only a program that a service
// started (an interactive one has been ended before), and the system does
// not end that one: it lives on and keeps the console as it holds it.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
    return TRUE;
  case CTRL_CLOSE_EVENT:
    giveBackConsoleForEnd();
    return FALSE;
  default:
    return FALSE;
  }
}

} // namespace windows

namespace {

windows::SessionSettings gSettings(windows::onConsoleEvent);

} // namespace

Session::Session() {
  gSettings.take();
}

Session::~Session() {
  gSettings.giveBack();
}

} // namespace tagshift::runtime
