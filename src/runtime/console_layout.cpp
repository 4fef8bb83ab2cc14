#include "runtime/console_layout.h"

#include <algorithm>
#include <array>

namespace tagshift::runtime::windows {

namespace {

// Fewer rows than this leave no row to keep out of scrolling that would
// not be the only one written, so the whole window scrolls.
constexpr int kFewestRowsForAFreeBottomRow = 3;

// The virtual-key codes of the modifiers and lock keys, as Windows numbers
// them: Shift, Ctrl and Alt (either side and each side), the two Windows
// keys, Caps Lock, Num Lock and Scroll Lock.
constexpr std::array<unsigned, 14> kKeysThatAreNoPress{
    0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x5B, 0x5C, 0x14, 0x90, 0x91,
};

constexpr unsigned kAlt = 0x12;

// The keys of the numeric keypad that an Alt code is typed with: the digits
// with Num Lock on (0x60 to 0x69), and with it off the same keys as Insert,
// End, Down, Page Down, Left, Clear, Right, Home, Up and Page Up, which the
// console tells from the keys of those names beside the keypad by their
// being no enhanced keys.
constexpr std::array<unsigned, 10> kKeypadKeysWithoutNumLock{
    0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21,
};

bool isOnTheNumericKeypad(const KeyEvent &event) {
  if (event.virtualKey >= 0x60 && event.virtualKey <= 0x69) {
    return true;
  }
  return !event.enhanced &&
         std::find(kKeypadKeysWithoutNumLock.begin(), kKeypadKeysWithoutNumLock.end(),
                   event.virtualKey) != kKeypadKeysWithoutNumLock.end();
}

// The rows that scroll, counted from the top: all above the bottom row,
// or the whole window when it has too few rows to keep one out.
int scrollingRows(WindowSize window) {
  if (window.rows < kFewestRowsForAFreeBottomRow) {
    return std::max(window.rows, 1);
  }
  return window.rows - 1;
}

// Moves the cursor to the start of the next row, scrolling when it is in
// the lowest scrolling row.
void advanceRow(WindowSize window, ScreenCursor &cursor, ScreenSteps &steps) {
  cursor.column = 0;
  cursor.atRowEnd = false;
  if (cursor.row + 1 < scrollingRows(window)) {
    ++cursor.row;
    return;
  }
  steps.push_back(ScreenStep::scroll(scrollingRows(window)));
}

} // namespace

ScreenWindow screenWindow(WindowPlace taken, WindowPlace current, WindowSize buffer) {
  const bool sameSize = taken.size == current.size;
  const bool fits = taken.left >= 0 && taken.top >= 0 &&
                    taken.left + taken.size.columns <= buffer.columns &&
                    taken.top + taken.size.rows <= buffer.rows;
  if (!sameSize || !fits) {
    return {current, false};
  }
  return {taken, taken != current};
}

ScreenCursor cursorWithinScrollingRows(WindowSize window, ScreenCursor cursor, ScreenSteps &steps) {
  const int columns = std::max(window.columns, 1);
  if (cursor.column < 0) {
    cursor = {0, cursor.row, false};
  }
  if (cursor.column >= columns) {
    cursor = {columns - 1, cursor.row, true};
  }
  const int lowest = scrollingRows(window) - 1;
  if (cursor.row < 0) {
    cursor.row = 0;
  }
  if (cursor.row > lowest) {
    // Only the whole window holds the bottom row: it scrolls with the rest.
    steps.push_back(ScreenStep::scroll(window.rows));
    cursor.row = lowest;
  }
  return cursor;
}

void layOutText(WindowSize window, ScreenCursor &cursor, std::size_t length, ScreenSteps &steps) {
  const int columns = std::max(window.columns, 1);
  std::size_t offset = 0;
  while (offset < length) {
    if (cursor.atRowEnd) {
      advanceRow(window, cursor, steps);
    }
    const std::size_t room = static_cast<std::size_t>(columns - cursor.column);
    const std::size_t count = std::min(room, length - offset);
    steps.push_back(ScreenStep::write(offset, count, cursor.column, cursor.row));
    offset += count;
    cursor.column += static_cast<int>(count);
    if (cursor.column == columns) {
      cursor.column = columns - 1;
      cursor.atRowEnd = true;
    }
  }
}

void layOutLineEnd(WindowSize window, ScreenCursor &cursor, ScreenSteps &steps) {
  advanceRow(window, cursor, steps);
}

std::uint16_t attributeFor(int foreground, int background) {
  return static_cast<std::uint16_t>((foreground & 15) | ((background & 7) << 4));
}

bool isKeyPress(const KeyEvent &event) {
  if (!event.keyDown) {
    return event.virtualKey == kAlt && event.character != 0;
  }
  if (event.altHeld && !event.ctrlHeld && isOnTheNumericKeypad(event)) {
    return false;
  }
  return std::find(kKeysThatAreNoPress.begin(), kKeysThatAreNoPress.end(), event.virtualKey) ==
         kKeysThatAreNoPress.end();
}

} // namespace tagshift::runtime::windows
