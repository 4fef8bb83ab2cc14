// The run-time error report a run ends with when a run-time error is raised.
#pragma once

#include "runtime/console.h"
#include "runtime/run_time_error.h"

namespace tagshift::runtime {

// Writes the report to standard output and, when keyboard and screen are the
// terminal, waits for a key press.
void reportRunTimeError(Console &console, const RunTimeError &error);

// When keyboard and screen are the terminal, shows the prompt on a line
// of its own after an empty one and waits for a key press; returns whether
// it waited.
bool waitForKeyAfterPrompt(Console &console);

} // namespace tagshift::runtime
