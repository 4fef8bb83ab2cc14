// The conversion screen: what the screen shows around a conversion run.
#pragma once

#include "runtime/console.h"

#include <string_view>

namespace tagshift::frontend {

// Clears the screen and writes the title and the two names, leaving the
// destination's colour in effect while the files are opened.
void showConversionTitle(runtime::Console &console, std::string_view sourceName,
                         std::string_view destinationName);

// The empty line in 7 on 0 once both files are open: a run-time error met
// while opening them leaves the destination's colour, one met later 7 on 0.
void showFilesOpened(runtime::Console &console);

// "Done!" and an empty line, in the colours in effect.
void showDone(runtime::Console &console);

} // namespace tagshift::frontend
