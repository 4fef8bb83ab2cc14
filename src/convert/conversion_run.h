// The conversion run: one source display file into one destination file.
#pragma once

#include "convert/macro_table.h"
#include "runtime/console.h"

#include <string_view>

namespace tagshift::convert {

// The version that the conversion screen and the help screen show.
inline constexpr std::string_view kVersion = "Version 2.01 Gamma-4";

// Shows the conversion screen, converts every line of the source into the
// destination and ends with "Done!". A failing file operation raises its
// run-time error, a code the table lacks a TranslationError; the lines
// written before either stay in the destination.
void runConversion(runtime::Console &console, MacroForm form, std::string_view sourceName,
                   std::string_view destinationName);

} // namespace tagshift::convert
