// The program from start to stop: the one place where every way of ending
// writes its message or report and gets its exit status.
#pragma once

#include "runtime/console.h"

#include <string_view>

namespace tagshift::frontend {

enum class ExitStatus : int {
  Success = 0,          // "Done!", or the help screen
  CommandRefused = 1,   // the usage line or a name error
  TranslationError = 2, // a control code the table lacks
  RunTimeError = 3,     // the run-time error report
};

// Runs the program for a raw command tail (code page 437).
ExitStatus runProgram(runtime::Console &console, std::string_view rawTail);

} // namespace tagshift::frontend
