#include "runtime/terminal_codes.h"

#include <algorithm>
#include <string_view>

namespace tagshift::runtime::terminal {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kPcNormalForeground = 7;
constexpr int kPcNormalBackground = 0;
constexpr int kFewestRowsForARegion = 3;

constexpr std::string_view kSaveCursor = "\x1b"
                                         "7";
constexpr std::string_view kRestoreCursor = "\x1b"
                                            "8";
// Index: one row down, scrolling when the cursor is on the region's last
// row; unlike LF, it keeps the column and is never turned into CR LF.
constexpr std::string_view kIndex = "\x1b"
                                    "D";
constexpr std::string_view kCursorUp = "\x1b[A";

int foregroundCode(int colour) {
  if (colour == kPcNormalForeground) {
    return 39;
  }
  const int base = colour < 8 ? 30 : 90;
  return base + kAnsiColour[static_cast<std::size_t>(colour & 7)];
}

int backgroundCode(int colour) {
  if (colour == kPcNormalBackground) {
    return 49;
  }
  return 40 + kAnsiColour[static_cast<std::size_t>(colour & 7)];
}

bool isEmpty(const char *text) {
  return text == nullptr || *text == '\0';
}

// The region of rows 1 to rows - 1, or none where that leaves no row.
void appendScrollRegionAboveBottomRow(ControlBytes &bytes, int rows) noexcept {
  if (rows < kFewestRowsForARegion) {
    return;
  }
  bytes.append("\x1b[1;");
  bytes.appendNumber(rows - 1);
  bytes.append("r");
}

} // namespace

Manners mannersFor(const char *term, const char *noColor) {
  Manners manners;
  manners.controls = !isEmpty(term) && std::string_view(term) != "dumb";
  manners.colours = manners.controls && isEmpty(noColor);
  return manners;
}

void ControlBytes::append(std::string_view bytes) noexcept {
  const std::size_t room = bytes_.size() - size_;
  if (bytes.size() > room) {
    return;
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
}

void ControlBytes::appendNumber(int value) noexcept {
  std::array<char, 12> digits{};
  std::size_t count = 0;
  unsigned magnitude = value < 0 ? 0U : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(count));
  append({digits.data(), count});
}

void appendColours(ControlBytes &bytes, int foreground, int background) noexcept {
  bytes.append("\x1b[");
  bytes.appendNumber(foregroundCode(foreground));
  bytes.append(";");
  bytes.appendNumber(backgroundCode(background));
  bytes.append("m");
}

std::string colours(int foreground, int background) {
  ControlBytes bytes;
  appendColours(bytes, foreground, background);
  return std::string(bytes.view());
}

std::string scrollRegionAboveBottomRow(int rows) {
  ControlBytes bytes;
  appendScrollRegionAboveBottomRow(bytes, rows);
  return std::string(bytes.view());
}

void appendScrollRegionKeepingCursor(ControlBytes &bytes, int rows) noexcept {
  if (rows < kFewestRowsForARegion) {
    bytes.append(kResetScrollRegion);
    return;
  }
  // Down and up again leaves the cursor where it was, unless it was on the
  // bottom row: then the screen scrolled, and the cursor is one row higher.
  bytes.append(kIndex);
  bytes.append(kCursorUp);
  bytes.append(kSaveCursor);
  appendScrollRegionAboveBottomRow(bytes, rows);
  bytes.append(kRestoreCursor);
}

} // namespace tagshift::runtime::terminal
