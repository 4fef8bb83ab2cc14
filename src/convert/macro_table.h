// The macro table: each control code of the old display files with the
// macro that replaces it, in the long and in the short form.
#pragma once

#include <array>
#include <cstddef>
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

// The number (1 to 86) of the first entry whose key equals the piece of one
// or two bytes, or 0 when there is none.
int lookUpPiece(std::string_view piece);

// The replacement of the code `codeByte selector` in the form, or an empty
// view when the table has no such code. Constant time.
std::string_view macroFor(char codeByte, char selector, MacroForm form);

} // namespace tagshift::convert
