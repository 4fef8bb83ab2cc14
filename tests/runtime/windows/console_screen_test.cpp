// Where texts land in the console window and when it scrolls, by the rules
// the console keeps its own cursor with.
#include "runtime/windows/console_screen.h"

#include <gtest/gtest.h>

#include <windows.h>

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

// A text of `length` characters laid out from `from`, followed by a line end if `endsLine`, must
// give exactly `steps`, in that order, and leave the cursor at `to`. The rule is also the test's
// name, so it must be unique and hold only letters, digits or underscores.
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

// A third value of true in a cursor means that it waits at the end of a full row, and the move
// down comes only with the next text or line end. In WrapInTheLastRowButOneScrollsToo two of the
// five characters fit in columns 8 and 9 of row 4; the next row would be the bottom one, so the
// five rows above it scroll and the other three characters land in row 4 again, from column 0.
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
  // Both calls add to the same steps and move the same cursor on, so the line end sees whether the
  // text left it waiting: 40 characters in a 40-column row 1 wait at column 39, and the line end
  // then goes to row 2, not row 3.
  layOutText(text.window, cursor, text.length, steps);
  if (text.endsLine) {
    layOutLineEnd(text.window, cursor, steps);
  }
  EXPECT_EQ(steps, text.steps);
  EXPECT_EQ(cursor, text.to);
}

INSTANTIATE_TEST_SUITE_P(, TextLayout, ::testing::ValuesIn(kTexts),
                         [](const auto &info) { return std::string(info.param.rule); });

TEST(ScrollingRows, AllButTheBottomRowUnlessTheWindowIsTooSmall) {
  EXPECT_EQ(scrollingRows({80, 25}), 24);
  EXPECT_EQ(scrollingRows({80, 3}), 2);
  // With two rows or one, no row is kept apart and the whole window scrolls.
  EXPECT_EQ(scrollingRows({80, 2}), 2);
  EXPECT_EQ(scrollingRows({80, 1}), 1);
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
    // This call also fills `steps`, so it must come before the check of them. A cursor at row 24
    // or at row 40 gets the same single scroll of all 25 rows and ends in row 23; one above or
    // left of the window is only moved to the edge.
    EXPECT_EQ(cursorWithinScrollingRows({80, 25}, c.found, steps), c.within)
        << c.found.column << ',' << c.found.row;
    EXPECT_EQ(steps, c.steps) << c.found.column << ',' << c.found.row;
  }
}

TEST(ColourAttributes, PcColoursAreTheConsoleAttributes) {
  EXPECT_EQ(attributeFor(7, 0), FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  EXPECT_EQ(attributeFor(14, 0), FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  EXPECT_EQ(attributeFor(11, 0), FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY);
  EXPECT_EQ(attributeFor(10, 0), FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  // The PC's colour numbers have the same bits as the attributes (1 blue, 2 green, 4 red, 8
  // intensity), with the background four bits higher: 12 on 4 is 0x4C.
  EXPECT_EQ(attributeFor(12, 4), FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_RED);
  EXPECT_EQ(attributeFor(0, 7), BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE);
  // A background takes the eight dark colours only, as on the PC.
  EXPECT_EQ(attributeFor(15, 9), attributeFor(15, 1));
}

TEST(KeyPresses, AnyKeyGoingDownButAModifierAlone) {
  // Code 0 counts as a key too: characters can arrive in events that name no virtual key.
  for (const unsigned key : {0x41U, 0x31U, 0U, unsigned{VK_RETURN}, unsigned{VK_ESCAPE},
                             unsigned{VK_SPACE}, unsigned{VK_F1}, unsigned{VK_LEFT}}) {
    EXPECT_TRUE(isKeyPress(true, key)) << key;
    EXPECT_FALSE(isKeyPress(false, key)) << key;
  }
  // Shift, Ctrl and Alt have a general code as well as left and right ones, and the lock keys
  // count as modifiers here.
  for (const unsigned key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_RCONTROL, VK_RMENU,
                             VK_LWIN, VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) {
    EXPECT_FALSE(isKeyPress(true, key)) << key;
  }
}

} // namespace
} // namespace tagshift::runtime::windows
