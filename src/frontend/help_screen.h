// The help screen, shown for a command tail that ends in "?" or "HELP".
#pragma once

#include "runtime/console.h"

namespace tagshift::frontend {

// Writes the help screen below what is on the screen, ending in 7 on 0.
void showHelpScreen(runtime::Console &console);

} // namespace tagshift::frontend
