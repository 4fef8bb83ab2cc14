// Where texts land in the console window and when it scrolls, by the rules
// the console keeps its own cursor with.
#include "runtime/console_layout.h"

#include <gtest/gtest.h>

namespace tagshift::runtime::windows {

// Found by GoogleTest beside the type it prints.
void PrintTo(const ScreenStep &step, std::ostream *out) {
  if (step.kind == ScreenStep::Kind::Scroll) {
    *out << "scroll " << step.rows << " rows";
    return;
  }
  *out << "write [" << step.offset << ", +" << step.count << ") at " << step.column << ','
       << step.row;
}

namespace {

using Steps = ScreenSteps;

ScreenStep write(std::size_t offset, std::size_t count, int column, int row) {
  return ScreenStep::write(offset, count, column, row);
}

struct TextCase {
  const char *rule;
  WindowSize window;
  ScreenCursor from;
  std::size_t length;
  bool endsLine;
  Steps steps;
  ScreenCursor to;
};

void PrintTo(const TextCase &row, std::ostream *out) {
  *out << row.rule;
}

const TextCase kTexts[] = {
    {"ShortTextStaysInItsRow", {80, 25}, {0, 0}, 5, false, {write(0, 5, 0, 0)}, {5, 0}},
    {"LineEndGoesToTheNextRow", {80, 25}, {3, 2}, 4, true, {write(0, 4, 3, 2)}, {0, 3}},
    {"EmptyLineEnd", {80, 25}, {0, 7}, 0, true, {}, {0, 8}},
    {"LongTextGoesOnInTheNextRow",
     {40, 10},
     {30, 1},
     25,
     false,
     {write(0, 10, 30, 1), write(10, 15, 0, 2)},
     {15, 2}},
    {"FullRowWaitsAtItsEnd", {40, 10}, {0, 1}, 40, false, {write(0, 40, 0, 1)}, {39, 1, true}},
    {"FullRowAndLineEndTakeOneRow", {40, 10}, {0, 1}, 40, true, {write(0, 40, 0, 1)}, {0, 2}},
    {"TextAfterAFullRowStartsTheNext",
     {40, 10},
     {39, 1, true},
     2,
     false,
     {write(0, 2, 0, 2)},
     {2, 2}},
    {"LineEndInTheLastRowButOneScrollsTheRowsAboveTheBottom",
     {80, 25},
     {0, 23},
     3,
     true,
     {write(0, 3, 0, 23), ScreenStep::scroll(24)},
     {0, 23}},
    {"WrapInTheLastRowButOneScrollsToo",
     {10, 6},
     {8, 4},
     5,
     false,
     {write(0, 2, 8, 4), ScreenStep::scroll(5), write(2, 3, 0, 4)},
     {3, 4}},
    {"TextLongerThanTheWindowScrollsRowByRow",
     {4, 3},
     {0, 0},
     12,
     false,
     {write(0, 4, 0, 0), write(4, 4, 0, 1), ScreenStep::scroll(2), write(8, 4, 0, 1)},
     {3, 1, true}},
    {"TwoRowsScrollAsAWhole",
     {80, 2},
     {0, 1},
     1,
     true,
     {write(0, 1, 0, 1), ScreenStep::scroll(2)},
     {0, 1}},
    {"OneRowScrollsAsAWhole", {80, 1}, {0, 0}, 0, true, {ScreenStep::scroll(1)}, {0, 0}},
};

class TextLayout : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLayout, LandsWhereTheRulesPutIt) {
  const TextCase &text = GetParam();
  ScreenCursor cursor = text.from;
  Steps steps;
  layOutText(text.window, cursor, text.length, steps);
  if (text.endsLine) {
    layOutLineEnd(text.window, cursor, steps);
  }
  EXPECT_EQ(steps, text.steps);
  EXPECT_EQ(cursor, text.to);
}

INSTANTIATE_TEST_SUITE_P(, TextLayout, ::testing::ValuesIn(kTexts),
                         [](const auto &info) { return std::string(info.param.rule); });

// The table above builds its steps with ScreenStep::write and scroll, as
// the layout does, so a fault in them would agree with itself there. Here
// one case is spelt out field by field.
TEST(TextLayoutFieldByField, AWrapInTheLastRowButOneWritesScrollsAndWritesOn) {
  using Kind = ScreenStep::Kind;
  ScreenCursor cursor{8, 4, false};
  Steps steps;
  layOutText({10, 6}, cursor, 5, steps);
  const Steps expected = {
      {.kind = Kind::Write, .offset = 0, .count = 2, .column = 8, .row = 4, .rows = 0},
      {.kind = Kind::Scroll, .offset = 0, .count = 0, .column = 0, .row = 0, .rows = 5},
      {.kind = Kind::Write, .offset = 2, .count = 3, .column = 0, .row = 4, .rows = 0},
  };
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(cursor.column, 3);
  EXPECT_EQ(cursor.row, 4);
  EXPECT_FALSE(cursor.atRowEnd);
}

// A line end in the lowest scrolling row moves the rows above the bottom
// row, or the whole window when it is too small to keep a row out.
TEST(ScrollingRows, AllButTheBottomRowUnlessTheWindowIsTooSmall) {
  struct Case {
    int rows;
    int lowest; // the lowest scrolling row
    int scrolled;
  } const cases[] = {{25, 23, 24}, {3, 1, 2}, {2, 1, 2}, {1, 0, 1}};
  for (const Case &c : cases) {
    ScreenCursor cursor{5, c.lowest, false};
    Steps steps;
    layOutLineEnd({80, c.rows}, cursor, steps);
    EXPECT_EQ(steps, Steps{ScreenStep::scroll(c.scrolled)}) << c.rows;
    EXPECT_EQ(cursor, (ScreenCursor{0, c.lowest, false})) << c.rows;
  }
}

// After a resize, or wherever another program left it.
TEST(FoundCursor, IsBroughtAboveTheBottomRow) {
  struct Case {
    ScreenCursor found;
    Steps steps;
    ScreenCursor within;
  } const cases[] = {
      {{5, 3}, {}, {5, 3}},
      {{0, 23}, {}, {0, 23}},
      {{7, 24}, {ScreenStep::scroll(25)}, {7, 23}}, // on the bottom row: all rows go up
      {{7, 40}, {ScreenStep::scroll(25)}, {7, 23}}, // below the window
      {{-3, -2}, {}, {0, 0}},
      {{80, 4}, {}, {79, 4, true}}, // right of the window: waits at the row's end
  };
  for (const Case &c : cases) {
    Steps steps;
    EXPECT_EQ(cursorWithinScrollingRows({80, 25}, c.found, steps), c.within)
        << c.found.column << ',' << c.found.row;
    EXPECT_EQ(steps, c.steps) << c.found.column << ',' << c.found.row;
  }
}

// The console's attribute bits: blue 1, green 2, red 4 and intensity 8
// for the foreground, the same shifted by four for the background.
// The window taken at start is the program's screen: scrolled back into
// the history, it is brought back; made larger or smaller, it is a new
// screen.
TEST(ScreenWindows, TheWindowTakenIsBroughtBackUnlessItsSizeChanged) {
  const WindowSize buffer{120, 9001};
  const WindowPlace taken{0, 4000, {120, 30}};
  struct Case {
    const char *what;
    WindowPlace current;
    WindowSize buffer;
    ScreenWindow expected;
  } const cases[] = {
      {"where it was taken", taken, buffer, {taken, false}},
      {"scrolled back into the history", {0, 3950, {120, 30}}, buffer, {taken, true}},
      {"scrolled to the top", {0, 0, {120, 30}}, buffer, {taken, true}},
      {"scrolled below", {0, 8971, {120, 30}}, buffer, {taken, true}},
      {"scrolled sideways", {20, 4000, {120, 30}}, {140, 9001}, {taken, true}},
      {"made taller", {0, 3990, {120, 40}}, buffer, {{0, 3990, {120, 40}}, false}},
      {"made narrower", {0, 4000, {100, 30}}, buffer, {{0, 4000, {100, 30}}, false}},
      // A buffer made smaller no longer holds the rows taken.
      {"beyond a buffer cut short",
       {0, 3000, {120, 30}},
       {120, 3030},
       {{0, 3000, {120, 30}}, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenWindow chosen = screenWindow(taken, c.current, c.buffer);
    EXPECT_EQ(chosen.place, c.expected.place);
    EXPECT_EQ(chosen.bringBack, c.expected.bringBack);
  }
}

TEST(ColourAttributes, PcColoursAreTheConsoleAttributes) {
  struct Case {
    int foreground;
    int background;
    unsigned attribute;
  } const cases[] = {
      {7, 0, 0x07},
      {14, 0, 0x0E},
      {11, 0, 0x0B},
      {10, 0, 0x0A},
      {12, 4, 0x4C},
      {0, 7, 0x70},
      // A background takes the eight dark colours only, as on the PC.
      {15, 9, 0x1F},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(attributeFor(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
  }
}

// Virtual-key codes as Windows documents them.
KeyEvent down(unsigned virtualKey) {
  return {.keyDown = true, .virtualKey = virtualKey};
}

KeyEvent up(unsigned virtualKey) {
  return {.keyDown = false, .virtualKey = virtualKey};
}

TEST(KeyPresses, AnyKeyGoingDownButAModifierAlone) {
  // A, 1, none, Enter, Esc, Space, F1, Left.
  for (const unsigned key : {0x41U, 0x31U, 0U, 0x0DU, 0x1BU, 0x20U, 0x70U, 0x25U}) {
    EXPECT_TRUE(isKeyPress(down(key))) << key;
    EXPECT_FALSE(isKeyPress(up(key))) << key;
  }
  // Shift, Ctrl, Alt, left Shift, right Ctrl, right Alt, left Windows,
  // Caps Lock, Num Lock, Scroll Lock.
  for (const unsigned key :
       {0x10U, 0x11U, 0x12U, 0xA0U, 0xA3U, 0xA5U, 0x5BU, 0x14U, 0x90U, 0x91U}) {
    EXPECT_FALSE(isKeyPress(down(key))) << key;
  }
}

// Alt+0196 on the numeric keypad types one character: the digits with Alt
// held are no key presses of their own; Alt going up with the character
// is the press.
TEST(KeyPresses, AnAltCodeIsOneKeyPressWhenAltGoesUp) {
  struct Case {
    const char *what;
    KeyEvent event;
    bool press;
  } const cases[] = {
      {"a keypad digit with Alt held", {true, 0x61, true, false, false, 0}, false},
      {"a keypad digit with Alt held, Num Lock off (End)",
       {true, 0x23, true, false, false, 0},
       false},
      {"Alt going up with the code's character",
       {false, 0x12, false, false, false, u'\u00c4'},
       true},
      {"Alt going up after no code", {false, 0x12, false, false, false, 0}, false},
      // Alt with any other key, or a keypad key with Ctrl too, is a key
      // press as it goes down.
      {"Alt and a digit above the letters", {true, 0x31, true, false, false, 0}, true},
      {"Alt and the End key beside the keypad", {true, 0x23, true, false, true, 0}, true},
      {"Ctrl, Alt and a keypad digit", {true, 0x61, true, true, false, 0}, true},
      {"a keypad digit alone", {true, 0x61, false, false, false, u'1'}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isKeyPress(c.event), c.press);
  }
}

} // namespace
} // namespace tagshift::runtime::windows
