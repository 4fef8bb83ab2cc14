// A small model of a VT/xterm-style terminal: it takes the bytes a program
// writes to its terminal and keeps the screen they make, cell by cell.
//
// It knows what a console program of this kind may send and nothing more:
//   - UTF-8 text of the glyphs a PC screen shows, those of code page 437
//     (with the pictures of the control bytes 1 to 31 and 127); a glyph
//     goes to the cursor cell in the current colours and moves the cursor
//     right; at the right margin the wrap is deferred until the next glyph,
//     as xterm does;
//   - CR, LF (at the bottom of the scrolling region the region scrolls up;
//     below the region, on the last row, nothing scrolls) and BS;
//   - CSI A/B/C/D (cursor moves), H and f (cursor position), J and K (erase
//     in display and in line), m (SGR 0, 30-37, 39, 40-47, 49, 90-97,
//     100-107), r (DECSTBM, the scrolling region; it homes the cursor),
//     ?25h and ?25l (cursor shown and hidden);
//   - ESC 7 and ESC 8 (DECSC and DECRC: cursor position and colours), ESC D
//     (IND: a line feed that keeps the column).
// Erasing and scrolling fill cells with the current background, as xterm
// does. Anything else (another control byte, an unknown sequence, a glyph
// that code page 437 lacks, broken UTF-8) is recorded in unexpected(), so
// that a test sees what the model could not show. Broken UTF-8 shows as
// U+FFFD, one for each longest start of a sequence that cannot go on, as
// Unicode recommends: an overlong form, a surrogate or a code point past
// U+10FFFF is broken, and a sequence may arrive in several pieces.
// The model shares no code with the program: it decodes UTF-8 itself, and
// its code page is written from the chart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::terminal {

// A terminal colour: the terminal's own default, or one of the 16 SGR
// colours (0 to 7 the normal ones in ANSI order, 8 to 15 the bright ones).
struct Colour {
  static constexpr int kDefault = -1;
  int index = kDefault;

  bool operator==(const Colour &) const = default;
};

struct Cell {
  char32_t glyph = U' ';
  Colour foreground;
  Colour background;
  bool written = false; // a glyph was put here, not only erased
};

// Cells next to each other in one row with the same colours.
struct ColourRun {
  std::string text; // UTF-8
  Colour foreground;
  Colour background;

  bool operator==(const ColourRun &) const = default;
};

struct ScrollRegion {
  int top = 1; // rows counted from 1, both inclusive
  int bottom = 1;

  bool operator==(const ScrollRegion &) const = default;
};

class TerminalModel {
public:
  TerminalModel(int rows, int columns);

  void feed(std::string_view bytes);
  // The window takes a new size, as xterm takes it: the text stays where it
  // is from the top left, and when the cursor's row would fall off the
  // bottom, the rows move up just as far as it keeps the cursor on the
  // screen. The scrolling region becomes the whole screen again, and the
  // history starts afresh.
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Rows and columns counted from 1, as on the screen.
  const Cell &cell(int row, int column) const;
  // The row's glyphs as UTF-8, without the blanks at its end.
  std::string text(int row) const;
  // The same row as the code page 437 bytes whose pictures it shows; a
  // glyph that the code page lacks (recorded in unexpected()) reads as '?'.
  // A blank reads as 0x20, whichever byte the program meant by it.
  std::string cp437Text(int row) const;
  // The row from its first cell to its last written one, in runs.
  std::vector<ColourRun> runs(int row) const;
  // The first row that holds `text`, or 0.
  int rowHolding(std::string_view text) const;

  int cursorRow() const { return cursorRow_ + 1; }
  int cursorColumn() const { return cursorColumn_ + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  ScrollRegion scrollRegion() const { return {scrollTop_ + 1, scrollBottom_ + 1}; }
  Colour foreground() const { return foreground_; }
  Colour background() const { return background_; }

  // What has happened since the model was made or forgetHistory() was
  // called: rows that got a glyph, every scrolling region set, and every
  // byte or sequence the model does not know.
  bool glyphWasWrittenOn(int row) const;
  const std::vector<ScrollRegion> &scrollRegionsSet() const { return regionsSet_; }
  bool wasCleared() const { return cleared_; }
  // Whether any colour or other graphic rendition was selected.
  bool renditionWasSelected() const { return renditionSelected_; }
  const std::vector<std::string> &unexpected() const { return unexpected_; }
  void forgetHistory();

private:
  enum class State { Text, Escape, ControlSequence };

  void feedByte(unsigned char byte);
  void textByte(unsigned char byte);
  void controlByte(unsigned char byte);
  void escapeByte(unsigned char byte);
  void sequenceByte(unsigned char byte);
  void runSequence();
  void selectGraphics(const std::vector<int> &parameters);
  void setScrollRegion(const std::vector<int> &parameters);
  void privateMode(const std::vector<int> &parameters, char final);
  bool startSequence(unsigned char lead);
  void showCharacter(char32_t character);
  void putGlyph(char32_t glyph);
  void lineFeed();
  void scrollUp();
  void erase(int row, int fromColumn, int toColumn);
  void eraseInDisplay(int mode);
  void eraseInLine(int mode);
  void moveCursor(int row, int column);
  void record(std::string what);
  Cell &at(int row, int column);

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int cursorRow_ = 0; // from here on counted from 0
  int cursorColumn_ = 0;
  bool wrapPending_ = false;
  bool cursorVisible_ = true;
  Colour foreground_;
  Colour background_;
  int scrollTop_ = 0;
  int scrollBottom_;

  struct SavedCursor {
    int row = 0;
    int column = 0;
    Colour foreground;
    Colour background;
  } saved_;

  State state_ = State::Text;
  std::string sequence_;          // the bytes after ESC [
  char32_t pendingCharacter_ = 0; // the UTF-8 sequence decoded so far
  int pendingContinuations_ = 0;
  unsigned char nextLowest_ = 0x80; // the bytes that may come next in it
  unsigned char nextHighest_ = 0xBF;

  std::vector<bool> glyphOnRow_;
  std::vector<ScrollRegion> regionsSet_;
  bool cleared_ = false;
  bool renditionSelected_ = false;
  std::vector<std::string> unexpected_;
};

// A glyph as UTF-8, by the model's own encoder, not the program's.
void appendUtf8(std::string &out, char32_t character);

} // namespace tagshift::terminal
