// Line translation: every control code of a line replaced by its macro.
#pragma once

#include "convert/macro_table.h"
#include "runtime/text.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>

namespace tagshift::convert {

// A control code that the macro table lacks: it ends the run with the
// program's own message, and the line is not written. It carries where the
// code stands in its line (the code byte's offset from 0), its code byte,
// and its selector, unless the code byte ended the line.
class TranslationError : public std::exception {
public:
  TranslationError() = default;
  TranslationError(std::size_t offset, char codeByte) : offset_(offset), codeByte_(codeByte) {}
  TranslationError(std::size_t offset, char codeByte, char selector)
      : offset_(offset), codeByte_(codeByte), selector_(selector), hasSelector_(true) {}

  const char *what() const noexcept override { return "control code missing from the table"; }
  std::size_t offset() const { return offset_; }
  char codeByte() const { return codeByte_; }
  // Whether a selector followed; the code byte was the line's last if not.
  bool hasSelector() const { return hasSelector_; }
  char selector() const { return selector_; }

private:
  std::size_t offset_ = 0;
  char codeByte_ = kCtrlF;
  char selector_ = 0;
  bool hasSelector_ = false;
};

// Room for the longest converted line, and behind it for the block of fixed
// size in which translateLine copies a macro that ends the line.
class TranslationBuffer {
public:
  // At least the longest macro.
  static constexpr std::size_t kMacroBlock = 24;

  char *begin() { return bytes_.data(); }
  // The end of the longest string, not of the room behind it.
  char *limit() { return bytes_.data() + runtime::kMaxTextLength; }

private:
  std::array<char, runtime::kMaxTextLength + kMacroBlock> bytes_;
};

// Rewrites one line (without its line end): each code byte and the selector
// after it become the code's macro; every other byte is kept. What a macro
// brings in is not scanned again. Raises TranslationError for a code the
// table lacks (a code byte at the end of the line included), and run-time
// error 5 when the result would outgrow the longest string. Returns the
// result, which lies in `buffer`.
std::string_view translateLine(std::string_view line, MacroForm form, TranslationBuffer &buffer);

} // namespace tagshift::convert
