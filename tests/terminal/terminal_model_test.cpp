// The terminal model, on its own: the screen tests can only find what it
// shows as a real terminal would.
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::terminal {
namespace {

constexpr Colour kDefault{};

TEST(TerminalModel, LineFeedsScrollOnlyTheRegion) {
  TerminalModel screen(4, 10);
  screen.feed("\x1b[4Hbottom\x1b[1;3r"); // setting the region homes the cursor
  screen.feed("one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(screen.text(1), "three");
  EXPECT_EQ(screen.text(2), "four");
  EXPECT_EQ(screen.text(3), "");
  EXPECT_EQ(screen.text(4), "bottom");
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.scrollRegionsSet(), (std::vector<ScrollRegion>{{1, 3}}));
}

TEST(TerminalModel, WrapAtTheRightMarginWaitsForTheNextGlyph) {
  TerminalModel screen(3, 5);
  screen.feed("abcde\r\nfghijk");
  EXPECT_EQ(screen.text(1), "abcde");
  EXPECT_EQ(screen.text(2), "fghij");
  EXPECT_EQ(screen.text(3), "k");
}

TEST(TerminalModel, SavedCursorComesBackWithItsColours) {
  TerminalModel screen(5, 10);
  screen.feed("\x1b[3;4H\x1b[92;41m\x1b"
              "7\x1b[0m\x1b[r\x1b"
              "8x");
  EXPECT_EQ(screen.cell(3, 4).glyph, U'x');
  EXPECT_EQ(screen.cell(3, 4).foreground, Colour{10});
  EXPECT_EQ(screen.cell(3, 4).background, Colour{1});
  EXPECT_EQ(screen.scrollRegion(), (ScrollRegion{1, 5}));
}

TEST(TerminalModel, ResizeKeepsTheCursorRowOnTheScreenAndTheWholeScreenScrolls) {
  TerminalModel screen(5, 10);
  screen.feed("\x1b[1;4rone\r\ntwo\r\nthree\r\nfou");
  screen.resize(3, 4);
  EXPECT_EQ(screen.text(1), "two");
  EXPECT_EQ(screen.text(2), "thre");
  EXPECT_EQ(screen.text(3), "fou");
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(screen.scrollRegion(), (ScrollRegion{1, 3}));
  EXPECT_TRUE(screen.scrollRegionsSet().empty());
  screen.feed("\x1b"
              "D!"); // an index on the bottom row scrolls and keeps the column
  EXPECT_EQ(screen.text(2), "fou");
  EXPECT_EQ(screen.text(3), "   !");
}

TEST(TerminalModel, ColoursAndErasingAsXtermDoes) {
  TerminalModel screen(2, 6);
  screen.feed("\x1b[33;44ma\x1b[39mb\x1b[97;49mc\x1b[30;107md\x1b[44m\x1b[2J");
  EXPECT_EQ(screen.text(1), "");
  EXPECT_EQ(screen.cell(2, 6).background, Colour{4}) << "erasing takes the current background";
  screen.feed("\x1b[H\x1b[0;33;44ma\x1b[39mb\x1b[97;49mc\x1b[30;107md");
  const std::vector<ColourRun> expected{
      {"a", Colour{3}, Colour{4}},
      {"b", kDefault, Colour{4}},
      {"c", Colour{15}, kDefault},
      {"d", Colour{0}, Colour{15}},
  };
  EXPECT_EQ(screen.runs(1), expected);
}

TEST(TerminalModel, TextIsUtf8AndWhatItDoesNotKnowIsRecorded) {
  TerminalModel screen(2, 20);
  screen.feed("drücken ←\x1b[?25l");
  EXPECT_EQ(screen.text(1), "drücken ←");
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_TRUE(screen.unexpected().empty());
  screen.feed("\x07\x1b[5n\x1b"
              "c\x1b[1m\xff");
  EXPECT_EQ(screen.unexpected(),
            (std::vector<std::string>{"control byte \\x07", "ESC [5n", "ESC c", "SGR 1",
                                      "byte \\xFF that is not UTF-8"}));
}

} // namespace
} // namespace tagshift::terminal
