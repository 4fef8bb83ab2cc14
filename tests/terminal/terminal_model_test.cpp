// The terminal model, on its own: the screen tests can only find what it
// shows as a real terminal would.
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// A few cells of each part of the chart, the glyphs given by their code
// points: the pictures of the control bytes, ASCII, the letters, the line
// drawing, the Greek and the signs, and the look-alikes among them.
TEST(TerminalModel, GlyphsReadBackAsTheCodePageBytesThatShowThem) {
  const struct {
    std::string glyph; // UTF-8
    unsigned char byte;
  } kCells[] = {
      {"\u263A", 0x01}, {"\u25D9", 0x0A}, {"\u2190", 0x1B}, {"\u25BC", 0x1F}, {"~", 0x7E},
      {"\u2302", 0x7F}, {"\u00C7", 0x80}, {"\u20A7", 0x9E}, {"\u2310", 0xA9}, {"\u2591", 0xB0},
      {"\u256C", 0xCE}, {"\u2588", 0xDB}, {"\u00DF", 0xE1}, {"\u00B5", 0xE6}, {"\u03A9", 0xEA},
      {"\u2219", 0xF9}, {"\u00B7", 0xFA}, {"\u207F", 0xFC}, {"\u25A0", 0xFE}, {"\u00A0", 0xFF},
  };
  for (const auto &cell : kCells) {
    SCOPED_TRACE(cell.glyph);
    TerminalModel screen(1, 4);
    screen.feed(cell.glyph + "x");
    const std::string expected{static_cast<char>(cell.byte), 'x'};
    EXPECT_EQ(screen.cp437Text(1), expected);
    EXPECT_TRUE(screen.unexpected().empty());
  }
}

// What a PC screen cannot show is shown, and recorded: the euro, a C1
// control, the Greek mu that looks like the micro sign, a character
// beyond the Basic Multilingual Plane.
TEST(TerminalModel, GlyphsThatTheCodePageLacksAreRecorded) {
  TerminalModel screen(1, 10);
  screen.feed("\u20AC\u0085\u03BC\U0001F600.");
  EXPECT_EQ(screen.text(1), "\u20AC\u0085\u03BC\U0001F600.");
  EXPECT_EQ(screen.cp437Text(1), "????.");
  EXPECT_EQ(screen.unexpected(),
            (std::vector<std::string>{"glyph U+20AC that code page 437 does not show",
                                      "glyph U+0085 that code page 437 does not show",
                                      "glyph U+03BC that code page 437 does not show",
                                      "glyph U+1F600 that code page 437 does not show"}));
}

// Each longest start of a sequence that cannot go on is one U+FFFD; the
// byte that broke it off starts afresh.
TEST(TerminalModel, BrokenUtf8ShowsAsReplacementCharacters) {
  const struct {
    const char *what;
    std::string bytes;
    std::string shown;
    std::vector<std::string> recorded;
  } kCases[] = {
      {"cut short", "\xC3x", "\uFFFDx", {"truncated UTF-8 before \\x78"}},
      {"four bytes cut short", "\xF0\x9F\x98!", "\uFFFD!", {"truncated UTF-8 before \\x21"}},
      {"cut short by an ESC", "\xE2\x94\x1b[Ka", "\uFFFDa", {"truncated UTF-8 before \\x1B"}},
      {"continuation alone", "\x80", "\uFFFD", {"byte \\x80 that is not UTF-8"}},
      {"overlong two bytes",
       "\xC0\xAF",
       "\uFFFD\uFFFD",
       {"byte \\xC0 that is not UTF-8", "byte \\xAF that is not UTF-8"}},
      {"overlong three bytes",
       "\xE0\x80\xAF",
       "\uFFFD\uFFFD\uFFFD",
       {"truncated UTF-8 before \\x80", "byte \\x80 that is not UTF-8",
        "byte \\xAF that is not UTF-8"}},
      {"surrogate",
       "\xED\xA0\x80",
       "\uFFFD\uFFFD\uFFFD",
       {"truncated UTF-8 before \\xA0", "byte \\xA0 that is not UTF-8",
        "byte \\x80 that is not UTF-8"}},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80",
       "\uFFFD\uFFFD\uFFFD\uFFFD",
       {"truncated UTF-8 before \\x90", "byte \\x90 that is not UTF-8",
        "byte \\x80 that is not UTF-8", "byte \\x80 that is not UTF-8"}},
      {"no lead byte",
       "\xF5\xFE",
       "\uFFFD\uFFFD",
       {"byte \\xF5 that is not UTF-8", "byte \\xFE that is not UTF-8"}},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.what);
    TerminalModel screen(1, 10);
    screen.feed(row.bytes);
    EXPECT_EQ(screen.text(1), row.shown);
    EXPECT_EQ(screen.unexpected(), row.recorded);
  }
}

// A terminal reads what comes, however the writes cut it.
TEST(TerminalModel, Utf8SequenceMayArriveInPieces) {
  TerminalModel screen(1, 10);
  for (const std::string_view piece : {"\xE2", "\x94", "\x80\xF4\x8F", "\xBF", "\xBF"}) {
    screen.feed(piece);
  }
  EXPECT_EQ(screen.text(1), "\u2500\U0010FFFF");
  EXPECT_EQ(screen.cp437Text(1), "\xC4?");
  EXPECT_EQ(screen.unexpected(),
            (std::vector<std::string>{"glyph U+10FFFF that code page 437 does not show"}));
}

} // namespace
} // namespace tagshift::terminal
