// The rules of the Windows console's screen that need no console to hold:
// where a text lands in the window and when the rows above the bottom row
// scroll, the attribute of a colour pair, which input event is a key
// press. The Windows console keeps its own cursor by these rules, so that
// the bottom row is never written and never scrolls, as on the PC; they
// are plain arithmetic, tested on every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tagshift::runtime::windows {

// The visible part of the screen buffer, in cells.
struct WindowSize {
  int columns = 80;
  int rows = 25;

  bool operator==(const WindowSize &) const = default;
};

// Where the window lies in the screen buffer, in the buffer's cells.
struct WindowPlace {
  int left = 0;
  int top = 0;
  WindowSize size;

  bool operator==(const WindowPlace &) const = default;
};

// The window the program writes in, and whether the console's window must
// be brought back there first.
struct ScreenWindow {
  WindowPlace place;
  bool bringBack = false;
};

// The program's screen is the window it took. The user may scroll the
// console's window back into the buffer's history, which no event reports;
// the program's rows are still the ones it took, and the window is brought
// back to them (where they still lie within the buffer) rather than have
// the program write into the history the user is reading. A window of
// another size is a new screen, taken as it is.
ScreenWindow screenWindow(WindowPlace taken, WindowPlace current, WindowSize buffer);

// Where the next character goes, counted from the window's top left
// corner. A text that fills a row to its last column leaves the cursor
// there, waiting (`atRowEnd`): the next character goes on in the next row,
// while a line end only ends this one, as on a terminal.
struct ScreenCursor {
  int column = 0;
  int row = 0;
  bool atRowEnd = false;

  bool operator==(const ScreenCursor &) const = default;
};

// One thing to do on the window: a part of the text written in one row
// from a cell on, or the top rows of the window moved up by one (the top
// one goes, the lowest one comes up blank in the current colours).
struct ScreenStep {
  enum class Kind : std::uint8_t { Write, Scroll };
  Kind kind = Kind::Write;
  std::size_t offset = 0; // Write: the part of the text, its first character
  std::size_t count = 0;  // and how many
  int column = 0;         // the cell it starts in
  int row = 0;
  int rows = 0; // Scroll: how many rows, from the top, move

  static ScreenStep write(std::size_t offset, std::size_t count, int column, int row) {
    return {Kind::Write, offset, count, column, row, 0};
  }
  static ScreenStep scroll(int rows) { return {Kind::Scroll, 0, 0, 0, 0, rows}; }

  bool operator==(const ScreenStep &) const = default;
};

using ScreenSteps = std::vector<ScreenStep>;

// A cursor as the console reports it, relative to the window, brought
// within the scrolling rows: left of or above the window it is moved in;
// on the bottom row or below it (the window was made smaller) the whole
// window scrolls up by one first, so that the next text lands above the
// bottom row, as on a terminal.
ScreenCursor cursorWithinScrollingRows(WindowSize window, ScreenCursor cursor, ScreenSteps &steps);

// The steps that write a text of `length` characters from `cursor`, which
// is left behind the text.
void layOutText(WindowSize window, ScreenCursor &cursor, std::size_t length, ScreenSteps &steps);

// The steps of a line end: the cursor goes to the start of the next row,
// and when it is in the lowest scrolling row, the scrolling rows move up.
void layOutLineEnd(WindowSize window, ScreenCursor &cursor, ScreenSteps &steps);

// The console attribute of a PC colour pair: the console numbers its
// colours as the PC does, the foreground in the low four bits.
std::uint16_t attributeFor(int foreground, int background);

// A key event as the console reports it.
struct KeyEvent {
  bool keyDown = false;
  unsigned virtualKey = 0;
  bool altHeld = false;  // either Alt key
  bool ctrlHeld = false; // either Ctrl key
  bool enhanced = false; // one of the keys beside the numeric keypad, not on it
  char16_t character = 0;
};

// Whether a key event counts as the key press that the run-time error
// report waits for: a key going down, but not a modifier or a lock key on
// its own (Shift, Ctrl, Alt, the Windows keys, Caps, Num and Scroll Lock).
// An Alt code, the digits typed on the numeric keypad while Alt is held,
// is one key press, made when Alt goes up with the character the code
// stands for.
bool isKeyPress(const KeyEvent &event);

} // namespace tagshift::runtime::windows
