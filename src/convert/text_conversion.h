// Converting one opened source into one opened destination, line by line:
// the loop that both programs run, the one-file program with nothing
// watched, the batch program with the facts its report gives.
#pragma once

#include "convert/macro_table.h"
#include "runtime/text_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tagshift::convert {

// A place in the text: line and column from 1, the column counting the
// bytes of the line as read.
struct TextPlace {
  std::uint64_t line = 0;
  std::size_t column = 0;
  bool operator==(const TextPlace &) const = default;
};

// What a conversion saw beside the lines it wrote.
struct ConversionFacts {
  // The lines read, the one being read or translated when a failure
  // stopped the run included: that failure's line number.
  std::uint64_t lines = 0;
  // The LFs that the reader kept as bytes of lines: each a line end meant
  // by a file saved on Unix.
  std::uint64_t lineFeedsInLines = 0;
  // Whether the line that was too long held an LF (read so far).
  bool failedLineHeldLineFeed = false;
  // The first code with an Avatar command byte (22) right before it.
  std::optional<TextPlace> avatarBeforeCode;
};

// How many LFs the line holds.
std::uint64_t lineFeedsIn(std::string_view line);

// The column of the first code byte in `line` that has a byte 22 right
// before it, if there is one.
std::optional<std::size_t> avatarByteBeforeCode(std::string_view line);

// Reads every line of the source and writes it translated into the
// destination; closes neither. A code the table lacks raises a
// TranslationError, a failing file operation its run-time error; the lines
// written before stay written.
void convertText(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                 MacroForm form);
// The same, with the facts kept in `facts`, also when it raises.
void convertText(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                 MacroForm form, ConversionFacts &facts);

} // namespace tagshift::convert
