// The handlers of console events that the sessions install. Windows calls
// each on a thread of its own, the one installed last first, for Ctrl-C,
// Ctrl-Break, the console window closed, a logoff and a shutdown.
#pragma once

#include <windows.h>

namespace tagshift::runtime::windows {

// The program's session (session.cpp): the console given back before a
// closed window ends the process.
BOOL WINAPI onConsoleEvent(DWORD event);

// A run that makes temporary files (host_paths.cpp): the one being written
// removed before the process ends.
BOOL WINAPI removeTemporaryOnEnd(DWORD event);

} // namespace tagshift::runtime::windows
