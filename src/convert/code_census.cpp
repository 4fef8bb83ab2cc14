/*
 * Walks a line from code byte to code byte, looks each pair up in the macro table, and either
 * raises that entry's count or keeps the pair if it is the first one missing. The results build up
 * over calls, so lines must be fed in file order for the recorded places to be the earliest.
 */
#include "convert/code_census.h"

#include "convert/translate.h"

#include <algorithm>

namespace tagshift::convert {

std::optional<std::size_t> entryOfCode(char codeByte, char selector) {
  const auto *entry = std::find_if(
      kMacroTable.begin(), kMacroTable.end(), [codeByte, selector](const MacroEntry &candidate) {
        return candidate.codeByte == codeByte && candidate.selector == selector;
      });
  if (entry == kMacroTable.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(entry - kMacroTable.begin());
}

MissingCode missingCodeOf(const TranslationError &error, std::uint64_t line) {
  // Offsets count from 0 and columns from 1: an error at offset 4 gives column 5.
  return {{line, error.offset() + 1}, error.codeByte(), error.hasSelector(), error.selector()};
}

void CodeCensus::countCode(std::string_view line, std::size_t offset, std::uint64_t lineNumber) {
  const TextPlace place{lineNumber, offset + 1};
  const bool hasSelector = offset + 1 < line.size();
  const char selector = hasSelector ? line[offset + 1] : '\0';
  if (hasSelector) {
    if (const auto entry = entryOfCode(line[offset], selector)) {
      ++timesByEntry_[*entry];
      return;
    }
  }
  if (!firstMissing_) {
    firstMissing_ = MissingCode{place, line[offset], hasSelector, selector};
  }
}

void CodeCensus::addLine(std::string_view line, std::uint64_t lineNumber) {
  lineFeedsInLines_ += lineFeedsIn(line);
  if (!avatarBeforeCode_) {
    if (const auto column = avatarByteBeforeCode(line)) {
      avatarBeforeCode_ = TextPlace{lineNumber, *column};
    }
  }
  // A code takes its selector with it, as the translation does, whether
  // the table has it or not.
  std::size_t offset = line.find_first_of("\x06\x0b");
  while (offset != std::string_view::npos) {
    countCode(line, offset, lineNumber);
    // A code byte that ends the line puts the start past its end, where find_first_of returns
    // npos.
    offset = line.find_first_of("\x06\x0b", offset + 2);
  }
}

} // namespace tagshift::convert
