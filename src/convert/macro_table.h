// The macro table: each control code of the old display files with the
// macro that replaces it, in the long and in the short form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tagshift::convert {

enum class MacroForm { Long, Short };

inline constexpr char kCtrlF = '\x06';
inline constexpr char kCtrlK = '\x0B';

struct MacroEntry {
  char codeByte; // Ctrl-F or Ctrl-K
  char selector;
  std::string_view longForm;
  std::string_view shortForm;
};

inline constexpr std::size_t kMacroCount = 86;

// The entries in search order: entry number n is element n - 1.
const std::array<MacroEntry, kMacroCount> &macroTable();

// A replacement with room behind it, so that the line translation copies it
// as one block of fixed size, whatever its length.
struct PaddedMacro {
  static constexpr std::size_t kWidth = 24;

  std::array<char, kWidth> bytes;
  std::uint8_t length; // 0: the table has no such code
};

// Every replacement of one form, by key: the first entry's text for each
// code byte and selector. For the loop that meets a code every few dozen
// bytes.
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

  std::array<std::uint8_t, 2 * kSelectorCount> numberBySlot;
  std::array<PaddedMacro, kMacroCount + 1> byNumber; // 0: none
};

const MacroSpellings &macroSpellings(MacroForm form);

} // namespace tagshift::convert
