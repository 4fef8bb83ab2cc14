/*
 * Turns a stream of terminal output bytes into a grid of cells and keeps a list of input it does
 * not know. feed() passes each byte to the handler for the current state: plain text, the byte
 * after ESC, or a control sequence being collected. Text is decoded from UTF-8 and placed by
 * putGlyph(), finished sequences are carried out by runSequence(), and both work on the same
 * cursor, colours and scrolling region. That state lasts between calls of feed(), so a sequence
 * may be split anywhere. Cursor and region count from 0 inside; cell() and text() count from 1.
 */
#include "terminal_model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace tagshift::terminal {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr char32_t kReplacement = U'\uFFFD';

using namespace std::string_view_literals;

// Code page 437 as the PC screen shows it, written from IBM's chart, one
// row of sixteen bytes each: the control bytes 1 to 31 and 127 as their
// pictures (byte 0 has none). The last glyph is the no-break space.
constexpr std::array<std::u32string_view, 16> kCodePage437{
    U"\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼"sv,     // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"sv,      // 10
    U" !\"#$%&'()*+,-./"sv,     // 20
    U"0123456789:;<=>?"sv,      // 30
    U"@ABCDEFGHIJKLMNO"sv,      // 40
    U"PQRSTUVWXYZ[\\]^_"sv,     // 50
    U"`abcdefghijklmno"sv,      // 60
    U"pqrstuvwxyz{|}~⌂"sv,      // 70
    U"ÇüéâäàåçêëèïîìÄÅ"sv,      // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"sv,      // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"sv,      // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"sv,      // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"sv,      // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"sv,      // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"sv,      // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"sv, // F0
};
// The byte is worked out as row * 16 + column, so a row of another length would yield wrong bytes.
// The sv suffix matters in the first row, whose leading \0 would otherwise end the string at once.
static_assert(std::all_of(kCodePage437.begin(), kCodePage437.end(),
                          [](std::u32string_view row) { return row.size() == 16; }));

// The byte whose picture `glyph` is, if the code page has it.
std::optional<unsigned char> cp437ByteShowing(char32_t glyph) {
  for (std::size_t row = 0; row < kCodePage437.size(); ++row) {
    const std::size_t column = kCodePage437[row].find(glyph);
    if (column != std::u32string_view::npos) {
      // The full block stands in row 13, column 11, which gives 13 * 16 + 11 = 219, or 0xDB.
      return static_cast<unsigned char>(row * 16 + column);
    }
  }
  return std::nullopt;
}

// The first byte of a UTF-8 sequence gives its length and the bytes that
// may follow it; the ranges keep out overlong forms, surrogates and code
// points past U+10FFFF (Unicode's table of well-formed sequences).
struct Utf8Lead {
  unsigned char first;
  unsigned char last;
  int continuations;
  // These two bound the second byte only; later ones may be anything from 0x80 to 0xBF. After 0xED
  // the second byte stops at 0x9F, since ED A0 80 would be the surrogate U+D800.
  unsigned char nextLowest;
  unsigned char nextHighest;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

std::string shown(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// "1;24" gives {1, 24}; an empty parameter is 0, as a missing one is.
std::vector<int> parametersOf(std::string_view text) {
  // Starting with one 0 keeps the result from ever being empty, so callers may read parameters[0]
  // unchecked.
  std::vector<int> parameters{0};
  for (const char c : text) {
    if (c == ';') {
      parameters.push_back(0);
    } else if (c >= '0' && c <= '9') {
      parameters.back() = parameters.back() * 10 + (c - '0');
    }
  }
  return parameters;
}

// Counts and positions treat 0 as 1, so ESC [A and ESC [0A both move up one row. Erase modes do
// not pass through here, as 0 is a mode of its own there.
int atLeastOne(int parameter) {
  return parameter == 0 ? 1 : parameter;
}

} // namespace

// A character as UTF-8: the lead byte says how many continuation bytes of
// six bits each follow.
void appendUtf8(std::string &out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
    return;
  }
  constexpr unsigned char kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  const int continuations = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
  // For U+20AC two continuations follow: the lead is 0xE0 | 0x2 = 0xE2, then come 0x82 and 0xAC.
  out += static_cast<char>(kLeadBits[continuations] | (character >> (6 * continuations)));
  for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6) {
    out += static_cast<char>(0x80 | ((character >> shift) & 0x3F));
  }
}

TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)),
      scrollBottom_(rows - 1), glyphOnRow_(static_cast<std::size_t>(rows), false) {
  if (rows < 1 || columns < 1) {
    throw std::invalid_argument("a terminal needs at least one row and one column");
  }
}

void TerminalModel::resize(int rows, int columns) {
  if (rows < 1 || columns < 1) {
    throw std::invalid_argument("a terminal needs at least one row and one column");
  }
  // With the cursor on the fourth of five rows (index 3), a new height of 3 gives 3 - 2 = 1: the
  // top row is dropped and the cursor lands on the last one. If the cursor still fits, the shift
  // is 0.
  const int shift = std::max(cursorRow_ - (rows - 1), 0);
  std::vector<Cell> cells(static_cast<std::size_t>(rows * columns));
  for (int row = 0; row < rows && row + shift < rows_; ++row) {
    for (int column = 0; column < std::min(columns, columns_); ++column) {
      // The copy has to finish before rows_ and columns_ change, because at() finds the old cells
      // by the old width.
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
            static_cast<std::size_t>(column)] = at(row + shift, column);
    }
  }
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(cells);
  // moveCursor() clamps to rows_ and columns_, so it must run after they hold the new size.
  moveCursor(cursorRow_ - shift, cursorColumn_);
  // The saved cursor moves with the text and is held inside the screen here, because ESC 8
  // restores it without clamping.
  saved_.row = std::clamp(saved_.row - shift, 0, rows - 1);
  saved_.column = std::min(saved_.column, columns - 1);
  scrollTop_ = 0;
  scrollBottom_ = rows - 1;
  glyphOnRow_.assign(static_cast<std::size_t>(rows), false);
  forgetHistory();
}

void TerminalModel::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    feedByte(static_cast<unsigned char>(byte));
  }
}

const Cell &TerminalModel::cell(int row, int column) const {
  // Cells lie row after row: on ten columns, row 2 column 3 is index 1 * 10 + 2 = 12.
  return cells_.at(static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column - 1));
}

Cell &TerminalModel::at(int row, int column) {
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                static_cast<std::size_t>(column)];
}

std::string TerminalModel::text(int row) const {
  std::u32string glyphs;
  for (int column = 1; column <= columns_; ++column) {
    glyphs += cell(row, column).glyph;
  }
  // On a row of blanks find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole string
  // goes.
  glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
  std::string out;
  for (const char32_t glyph : glyphs) {
    appendUtf8(out, glyph);
  }
  return out;
}

std::string TerminalModel::cp437Text(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) {
    out += static_cast<char>(cp437ByteShowing(cell(row, column).glyph).value_or('?'));
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::vector<ColourRun> TerminalModel::runs(int row) const {
  // The last cell that got a glyph ends the row, so a written trailing blank counts here although
  // text() drops it. Unwritten cells before that point are kept as blanks.
  int last = 0;
  for (int column = 1; column <= columns_; ++column) {
    if (cell(row, column).written) {
      last = column;
    }
  }
  std::vector<ColourRun> result;
  for (int column = 1; column <= last; ++column) {
    const Cell &here = cell(row, column);
    if (result.empty() || result.back().foreground != here.foreground ||
        result.back().background != here.background) {
      result.push_back({"", here.foreground, here.background});
    }
    appendUtf8(result.back().text, here.glyph);
  }
  return result;
}

int TerminalModel::rowHolding(std::string_view wanted) const {
  for (int row = 1; row <= rows_; ++row) {
    if (text(row).find(wanted) != std::string::npos) {
      return row;
    }
  }
  return 0;
}

bool TerminalModel::glyphWasWrittenOn(int row) const {
  return glyphOnRow_.at(static_cast<std::size_t>(row - 1));
}

// Clears only what is remembered about the past; the cells, cursor, colours and current scrolling
// region stay.
void TerminalModel::forgetHistory() {
  std::fill(glyphOnRow_.begin(), glyphOnRow_.end(), false);
  regionsSet_.clear();
  cleared_ = false;
  renditionSelected_ = false;
  unexpected_.clear();
}

void TerminalModel::record(std::string what) {
  unexpected_.push_back(std::move(what));
}

void TerminalModel::feedByte(unsigned char byte) {
  switch (state_) {
  case State::Text:
    textByte(byte);
    return;
  case State::Escape:
    escapeByte(byte);
    return;
  case State::ControlSequence:
    sequenceByte(byte);
    return;
  }
}

void TerminalModel::textByte(unsigned char byte) {
  if (pendingContinuations_ > 0) {
    if (byte >= nextLowest_ && byte <= nextHighest_) {
      // Each continuation byte adds its low six bits at the right: E2 94 80 builds 0x2, 0x94 and
      // then 0x2500.
      pendingCharacter_ = (pendingCharacter_ << 6) | (byte & 0x3F);
      nextLowest_ = 0x80;
      nextHighest_ = 0xBF;
      if (--pendingContinuations_ == 0) {
        showCharacter(pendingCharacter_);
      }
      return;
    }
    // What came so far shows as one U+FFFD; this byte starts afresh.
    record("truncated UTF-8 before " + shown(byte));
    pendingContinuations_ = 0;
    // Goes straight to putGlyph(): U+FFFD is not in the code page, so showCharacter() would add a
    // second record.
    putGlyph(kReplacement);
  }
  if (byte < 0x20 || byte == 0x7F) {
    controlByte(byte);
  } else if (byte < 0x80) {
    showCharacter(byte);
  } else if (!startSequence(byte)) {
    record("byte " + shown(byte) + " that is not UTF-8");
    putGlyph(kReplacement);
  }
}

bool TerminalModel::startSequence(unsigned char lead) {
  for (const Utf8Lead &kind : kUtf8Leads) {
    if (lead >= kind.first && lead <= kind.last) {
      // The mask keeps the lead's own bits of the character: 0x1F with one continuation, 0x0F with
      // two, 0x07 with three.
      pendingCharacter_ = lead & (0x7F >> (kind.continuations + 1));
      pendingContinuations_ = kind.continuations;
      nextLowest_ = kind.nextLowest;
      nextHighest_ = kind.nextHighest;
      return true;
    }
  }
  return false;
}

// A PC screen shows nothing but the glyphs of its code page.
void TerminalModel::showCharacter(char32_t character) {
  // An unknown glyph is recorded but still placed, so the rest of the row keeps its columns.
  if (!cp437ByteShowing(character)) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    record("glyph " + std::string(code) + " that code page 437 does not show");
  }
  putGlyph(character);
}

void TerminalModel::controlByte(unsigned char byte) {
  switch (byte) {
  case '\r':
    cursorColumn_ = 0;
    wrapPending_ = false;
    return;
  case '\n':
    lineFeed();
    return;
  case '\b':
    cursorColumn_ = std::max(cursorColumn_ - 1, 0);
    wrapPending_ = false;
    return;
  case kEscape:
    state_ = State::Escape;
    return;
  default:
    record("control byte " + shown(byte));
  }
}

void TerminalModel::escapeByte(unsigned char byte) {
  // Going back to text first means that every case but '[' ends the escape after one byte.
  state_ = State::Text;
  switch (byte) {
  case '[':
    sequence_.clear();
    state_ = State::ControlSequence;
    return;
  case '7':
    // A deferred wrap is not saved, and ESC 8 clears it. Before any ESC 7, ESC 8 goes to the top
    // left corner in the default colours.
    saved_ = {cursorRow_, cursorColumn_, foreground_, background_};
    return;
  case 'D':
    lineFeed();
    return;
  case '8':
    cursorRow_ = saved_.row;
    cursorColumn_ = saved_.column;
    foreground_ = saved_.foreground;
    background_ = saved_.background;
    wrapPending_ = false;
    return;
  default:
    record("ESC " + std::string(1, static_cast<char>(byte)));
  }
}

void TerminalModel::sequenceByte(unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    sequence_ += static_cast<char>(byte);
    return;
  }
  if (byte == kEscape) { // an ESC aborts the sequence and starts another
    record("ESC [" + sequence_ + " cut off");
    state_ = State::Escape;
    return;
  }
  // The final byte joins sequence_ too, so runSequence() can rely on at least one byte, and
  // records show the sequence with its ending.
  sequence_ += static_cast<char>(byte);
  state_ = State::Text;
  runSequence();
}

void TerminalModel::runSequence() {
  const char final = sequence_.back();
  const std::string_view body(sequence_.data(), sequence_.size() - 1);
  if (!body.empty() && body.front() == '?') {
    privateMode(parametersOf(body.substr(1)), final);
    return;
  }
  const std::vector<int> parameters = parametersOf(body);
  const int first = parameters[0];
  const int second = parameters.size() > 1 ? parameters[1] : 0;
  switch (final) {
  case 'A':
    moveCursor(cursorRow_ - atLeastOne(first), cursorColumn_);
    return;
  case 'B':
    moveCursor(cursorRow_ + atLeastOne(first), cursorColumn_);
    return;
  case 'C':
    moveCursor(cursorRow_, cursorColumn_ + atLeastOne(first));
    return;
  case 'D':
    moveCursor(cursorRow_, cursorColumn_ - atLeastOne(first));
    return;
  case 'H':
  case 'f':
    // ESC [4H has no second parameter, which reads as 0 and then as 1, so the cursor goes to row
    // index 3, column index 0.
    moveCursor(atLeastOne(first) - 1, atLeastOne(second) - 1);
    return;
  case 'J':
    eraseInDisplay(first);
    return;
  case 'K':
    eraseInLine(first);
    return;
  case 'm':
    selectGraphics(parameters);
    return;
  case 'r':
    setScrollRegion(parameters);
    return;
  default:
    record("ESC [" + sequence_);
  }
}

void TerminalModel::privateMode(const std::vector<int> &parameters, char final) {
  if (parameters.size() == 1 && parameters[0] == 25 && (final == 'h' || final == 'l')) {
    cursorVisible_ = final == 'h';
    return;
  }
  record("ESC [?" + sequence_);
}

void TerminalModel::selectGraphics(const std::vector<int> &parameters) {
  renditionSelected_ = true;
  // Parameters apply from left to right, so 0;33;44 resets before it colours. ESC [m arrives as a
  // single 0 and resets too. After an unknown number the rest still count.
  for (const int parameter : parameters) {
    if (parameter == 0) {
      foreground_ = {};
      background_ = {};
    } else if (parameter >= 30 && parameter <= 37) {
      foreground_ = {parameter - 30};
    } else if (parameter == 39) {
      foreground_ = {};
    } else if (parameter >= 40 && parameter <= 47) {
      background_ = {parameter - 40};
    } else if (parameter == 49) {
      background_ = {};
    } else if (parameter >= 90 && parameter <= 97) {
      // The bright colours follow the eight normal ones: 92 becomes 92 - 90 + 8 = 10.
      foreground_ = {parameter - 90 + 8};
    } else if (parameter >= 100 && parameter <= 107) {
      background_ = {parameter - 100 + 8};
    } else {
      record("SGR " + std::to_string(parameter));
    }
  }
}

void TerminalModel::setScrollRegion(const std::vector<int> &parameters) {
  const int top = atLeastOne(parameters[0]);
  // A missing or zero bottom means the last row, so ESC [r asks for the whole screen.
  const int bottom = parameters.size() > 1 && parameters[1] != 0 ? parameters[1] : rows_;
  // A region needs at least two rows. A refused one leaves the old region and the cursor as they
  // were.
  if (top >= bottom || bottom > rows_) {
    record("ESC [" + sequence_ + " (no such region)");
    return;
  }
  scrollTop_ = top - 1;
  scrollBottom_ = bottom - 1;
  regionsSet_.push_back({top, bottom});
  moveCursor(0, 0);
}

void TerminalModel::putGlyph(char32_t glyph) {
  // On five columns, "abcde" leaves the cursor on the e with the wrap pending, and only a sixth
  // glyph goes to the next row. The target cell is looked up after this step, since the wrap
  // changes the cursor.
  if (wrapPending_) {
    cursorColumn_ = 0;
    lineFeed();
  }
  Cell &here = at(cursorRow_, cursorColumn_);
  here = {glyph, foreground_, background_, true};
  // The mark belongs to the screen row at the moment of writing; scrolling and erasing leave it
  // set.
  glyphOnRow_[static_cast<std::size_t>(cursorRow_)] = true;
  if (cursorColumn_ == columns_ - 1) {
    wrapPending_ = true;
  } else {
    ++cursorColumn_;
  }
}

void TerminalModel::lineFeed() {
  wrapPending_ = false;
  if (cursorRow_ == scrollBottom_) {
    scrollUp();
  } else if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
  }
}

void TerminalModel::scrollUp() {
  // Going from the top down, each row is copied before it is overwritten; the other direction
  // would fill the region with its bottom row. The bottom row is blanked last, once its copy is
  // made.
  for (int row = scrollTop_; row < scrollBottom_; ++row) {
    std::copy_n(&at(row + 1, 0), columns_, &at(row, 0));
  }
  erase(scrollBottom_, 0, columns_ - 1);
}

void TerminalModel::erase(int row, int fromColumn, int toColumn) {
  for (int column = fromColumn; column <= toColumn; ++column) {
    // The cell counts as unwritten again, so runs() no longer ends a row at it.
    at(row, column) = {U' ', {}, background_, false};
  }
}

// Modes 0 and 1 both include the cursor's own cell, no mode moves the cursor, and only mode 2
// counts for wasCleared().
void TerminalModel::eraseInDisplay(int mode) {
  if (mode == 0) {
    erase(cursorRow_, cursorColumn_, columns_ - 1);
    for (int row = cursorRow_ + 1; row < rows_; ++row) {
      erase(row, 0, columns_ - 1);
    }
  } else if (mode == 1) {
    for (int row = 0; row < cursorRow_; ++row) {
      erase(row, 0, columns_ - 1);
    }
    erase(cursorRow_, 0, cursorColumn_);
  } else if (mode == 2) {
    for (int row = 0; row < rows_; ++row) {
      erase(row, 0, columns_ - 1);
    }
    cleared_ = true;
  } else {
    record("ESC [" + sequence_);
  }
}

void TerminalModel::eraseInLine(int mode) {
  if (mode == 0) {
    erase(cursorRow_, cursorColumn_, columns_ - 1);
  } else if (mode == 1) {
    erase(cursorRow_, 0, cursorColumn_);
  } else if (mode == 2) {
    erase(cursorRow_, 0, columns_ - 1);
  } else {
    record("ESC [" + sequence_);
  }
}

// The limits are the screen's edges, not the scrolling region's, so a move can leave the region. A
// deferred wrap is dropped even when the cursor stays where it is.
void TerminalModel::moveCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
  cursorColumn_ = std::clamp(column, 0, columns_ - 1);
  wrapPending_ = false;
}

} // namespace tagshift::terminal
