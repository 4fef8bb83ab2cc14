#include "runtime/terminal_codes.h"

#include <array>

namespace tagshift::runtime::terminal {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kPcNormalForeground = 7;
constexpr int kPcNormalBackground = 0;

int foregroundCode(int colour) {
  if (colour == kPcNormalForeground) {
    return 39;
  }
  const int base = colour < 8 ? 30 : 90;
  return base + kAnsiColour[colour & 7];
}

int backgroundCode(int colour) {
  if (colour == kPcNormalBackground) {
    return 49;
  }
  return 40 + kAnsiColour[colour & 7];
}

} // namespace

std::string colours(int foreground, int background) {
  return "\x1b[" + std::to_string(foregroundCode(foreground)) + ';' +
         std::to_string(backgroundCode(background)) + 'm';
}

std::string scrollRegionAboveBottomRow(int rows) {
  if (rows < 3) {
    return {};
  }
  return "\x1b[1;" + std::to_string(rows - 1) + 'r';
}

} // namespace tagshift::runtime::terminal
