// What the lines of a display file hold, without converting them: each
// code with how often it appears, the first code the table lacks, the
// first Avatar command byte before a code, and the LFs kept inside lines.
// Plain work on lines, fed one at a time.
#pragma once

#include "convert/macro_table.h"
#include "convert/text_conversion.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tagshift::convert {

// A code the table lacks and where it stands.
struct MissingCode {
  TextPlace place;
  char codeByte = kCtrlF;
  bool hasSelector = false; // the code byte ended the line if not
  char selector = 0;
  bool operator==(const MissingCode &) const = default;
};

class TranslationError;

// The code that a translation of line `line` failed at.
MissingCode missingCodeOf(const TranslationError &error, std::uint64_t line);

class CodeCensus {
public:
  // Counts the codes of one line, the `lineNumber`th (from 1).
  void addLine(std::string_view line, std::uint64_t lineNumber);

  // How often each entry's code appeared, by entry (element n - 1 for
  // entry n); a code counts for the first entry of its key, the one that
  // translates it.
  const std::array<std::uint64_t, kMacroCount> &timesByEntry() const { return timesByEntry_; }
  const std::optional<MissingCode> &firstMissing() const { return firstMissing_; }
  const std::optional<TextPlace> &avatarBeforeCode() const { return avatarBeforeCode_; }
  std::uint64_t lineFeedsInLines() const { return lineFeedsInLines_; }

private:
  void countCode(std::string_view line, std::size_t offset, std::uint64_t lineNumber);

  std::array<std::uint64_t, kMacroCount> timesByEntry_{};
  std::optional<MissingCode> firstMissing_;
  std::optional<TextPlace> avatarBeforeCode_;
  std::uint64_t lineFeedsInLines_ = 0;
};

// The entry that translates the code, counted from 0, if the table has one.
std::optional<std::size_t> entryOfCode(char codeByte, char selector);

} // namespace tagshift::convert
