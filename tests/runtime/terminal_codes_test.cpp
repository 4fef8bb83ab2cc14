#include "runtime/terminal_codes.h"

#include <gtest/gtest.h>

namespace tagshift::runtime::terminal {
namespace {

TEST(TerminalCodes, PcColoursMapOntoTheSixteenSgrColours) {
  struct Case {
    int foreground;
    int background;
    const char *sgr;
  } const cases[] = {
      {7, 0, "\x1b[39;49m"},  // the PC's normal colours are the terminal's defaults
      {0, 7, "\x1b[30;47m"},  // black on light grey
      {1, 1, "\x1b[34;44m"},  // blue
      {3, 0, "\x1b[36;49m"},  // cyan
      {4, 4, "\x1b[31;41m"},  // red
      {6, 6, "\x1b[33;43m"},  // brown is dark yellow
      {8, 0, "\x1b[90;49m"},  // dark grey
      {10, 0, "\x1b[92;49m"}, // light green
      {11, 0, "\x1b[96;49m"}, // light cyan
      {12, 0, "\x1b[91;49m"}, // light red
      {14, 0, "\x1b[93;49m"}, // yellow
      {15, 2, "\x1b[97;42m"}, // white on green
  };
  for (const auto &c : cases) {
    EXPECT_EQ(colours(c.foreground, c.background), c.sgr) << c.foreground << '/' << c.background;
  }
}

TEST(TerminalCodes, BottomRowStaysOutOfTheScrollingRegion) {
  EXPECT_EQ(scrollRegionAboveBottomRow(25), "\x1b[1;24r");
  EXPECT_EQ(scrollRegionAboveBottomRow(60), "\x1b[1;59r");
  EXPECT_EQ(scrollRegionAboveBottomRow(2), ""); // too small to keep a row apart
}

// Taken again in the middle of a run: the cursor keeps its place, or moves
// off the bottom row after the screen scrolled by one.
TEST(TerminalCodes, RegionSetAgainKeepsTheCursor) {
  const auto keepingCursor = [](int rows) {
    ControlBytes bytes;
    appendScrollRegionKeepingCursor(bytes, rows);
    return std::string(bytes.view());
  };
  EXPECT_EQ(keepingCursor(30), "\x1b"
                               "D\x1b[A\x1b"
                               "7\x1b[1;29r\x1b"
                               "8");
  EXPECT_EQ(keepingCursor(2), kResetScrollRegion);
}

TEST(TerminalCodes, TermAndNoColorChooseTheSequences) {
  struct Case {
    const char *term; // null: unset
    const char *noColor;
    bool controls;
    bool colours;
  } const cases[] = {
      {"xterm-256color", nullptr, true, true},
      {"xterm", "", true, true}, // NO_COLOR empty asks for nothing
      {"xterm", "1", true, false},
      {"linux", "no", true, false},
      {"dumb", nullptr, false, false},
      {"", nullptr, false, false},
      {nullptr, nullptr, false, false},
      {"dumb-emacs-ansi", nullptr, true, true}, // only "dumb" itself is dumb
  };
  for (const auto &c : cases) {
    const Manners manners = mannersFor(c.term, c.noColor);
    EXPECT_EQ(manners.controls, c.controls) << (c.term ? c.term : "(unset)");
    EXPECT_EQ(manners.colours, c.colours)
        << (c.term ? c.term : "(unset)") << " NO_COLOR " << (c.noColor ? c.noColor : "(unset)");
  }
}

} // namespace
} // namespace tagshift::runtime::terminal
