// The conversion run: one source display file into one destination file.
#pragma once

#include "convert/macro_table.h"

#include <functional>
#include <string_view>

namespace tagshift::convert {

// Converts every line of the source into the destination and closes both.
// `bothFilesOpen` is called once the destination has been opened after the
// source, before the first line is read. A failing file operation raises
// its run-time error, a code the table lacks a TranslationError; the lines
// written before either stay in the destination.
void runConversion(MacroForm form, std::string_view sourceName, std::string_view destinationName,
                   const std::function<void()> &bothFilesOpen);

} // namespace tagshift::convert
