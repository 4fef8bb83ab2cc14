#include "convert/translate.h"

#include "runtime/byte_scan.h"
#include "runtime/run_time_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tagshift::convert {

namespace {

// ---- Finding a code's macro

// A macro with room behind it, copied into the result as one block of fixed
// size whatever its length: codes come every few dozen bytes, and a copy of
// one fixed size costs less than one whose length must be looked at.
// TranslationBuffer keeps room for the block behind the longest string.
struct PaddedMacro {
  std::array<char, TranslationBuffer::kMacroBlock> bytes;
  std::uint8_t length; // 0: the table has no such code
};

// Every macro of one form by key: the text of the first entry, searched from
// entry 1 upward, for each code byte and selector.
struct MacroSpellings {
  static constexpr std::size_t kSelectorCount = 256;

  // Ctrl-F keys first, then Ctrl-K keys; only these two code bytes have any.
  static constexpr std::size_t slot(char codeByte, char selector) {
    return (codeByte == kCtrlK ? kSelectorCount : 0) + static_cast<unsigned char>(selector);
  }
  // Only for Ctrl-F and Ctrl-K.
  const PaddedMacro &of(char codeByte, char selector) const {
    return byNumber[numberBySlot[slot(codeByte, selector)]];
  }

  std::array<std::uint8_t, 2 * kSelectorCount> numberBySlot; // entry number, 0: none
  std::array<PaddedMacro, kMacroCount + 1> byNumber;
};

constexpr PaddedMacro padded(std::string_view text) {
  PaddedMacro macro{};
  std::copy(text.begin(), text.end(), macro.bytes.begin());
  macro.length = static_cast<std::uint8_t>(text.size());
  return macro;
}

constexpr MacroSpellings buildSpellings(MacroForm form) {
  MacroSpellings spellings{};
  // From the last entry to the first, so that the first entry of a key is
  // the one that stays.
  for (std::size_t i = kMacroTable.size(); i-- > 0;) {
    const MacroEntry &entry = kMacroTable[i];
    spellings.numberBySlot[MacroSpellings::slot(entry.codeByte, entry.selector)] =
        static_cast<std::uint8_t>(i + 1);
    spellings.byNumber[i + 1] = padded(form == MacroForm::Long ? entry.longForm : entry.shortForm);
  }
  return spellings;
}

constexpr bool fitsPadded(const MacroEntry &entry) {
  return entry.longForm.size() <= TranslationBuffer::kMacroBlock &&
         entry.shortForm.size() <= TranslationBuffer::kMacroBlock;
}
static_assert(std::all_of(kMacroTable.begin(), kMacroTable.end(), fitsPadded));

constexpr MacroSpellings kLongSpellings = buildSpellings(MacroForm::Long);
constexpr MacroSpellings kShortSpellings = buildSpellings(MacroForm::Short);

// ---- Copying the bytes between codes

// Copies the bytes up to the next code byte to `out` and returns where that
// code byte lies, or `end`.
const char *copyUpToCode(const char *source, const char *end, char *&out, const char *limit) {
  const auto room = static_cast<std::size_t>(limit - out);
  const auto left = static_cast<std::size_t>(end - source);
  if (left <= room) {
    // All that is left fits, so the block copies may run past the code
    // byte: what they write there lies in the buffer, and the macro or the
    // next bytes overwrite it.
    const char *const code = runtime::copyUntilFirstOf<kCtrlF, kCtrlK>(source, end, out);
    out += code - source;
    return code;
  }
  const char *const code = runtime::findFirstOf<kCtrlF, kCtrlK>(source, end);
  const auto count = static_cast<std::size_t>(code - source);
  if (count > room) {
    runtime::raiseRunTimeError(runtime::ErrorNumber::IllegalFunctionCall,
                               runtime::ErrorSite::JoinText);
  }
  std::memcpy(out, source, count);
  out += count;
  return code;
}

} // namespace

std::string_view translateLine(std::string_view line, MacroForm form, TranslationBuffer &buffer) {
  const MacroSpellings &spellings = form == MacroForm::Long ? kLongSpellings : kShortSpellings;
  const char *source = line.data();
  const char *const end = line.data() + line.size();
  char *out = buffer.begin();
  const char *const limit = buffer.limit();
  for (;;) {
    const char *const code = copyUpToCode(source, end, out, limit);
    if (code == end) {
      break;
    }
    // A code byte at the end of the line has no selector to pair with.
    if (code + 1 == end) {
      throw TranslationError(static_cast<std::size_t>(code - line.data()), code[0]);
    }
    const PaddedMacro &macro = spellings.of(code[0], code[1]);
    if (macro.length == 0) {
      throw TranslationError(static_cast<std::size_t>(code - line.data()), code[0], code[1]);
    }
    if (macro.length > limit - out) {
      runtime::raiseRunTimeError(runtime::ErrorNumber::IllegalFunctionCall,
                                 runtime::ErrorSite::JoinText);
    }
    std::memcpy(out, macro.bytes.data(), macro.bytes.size());
    out += macro.length;
    source = code + 2;
  }
  return {buffer.begin(), static_cast<std::size_t>(out - buffer.begin())};
}

} // namespace tagshift::convert
