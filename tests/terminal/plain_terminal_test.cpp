// Terminals that take no control sequences, and NO_COLOR: with TERM unset,
// empty or "dumb" the terminal gets the texts alone; with NO_COLOR set it
// gets everything but colours. Checked byte for byte.
#include "e2e/e2e_support.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tagshift::terminal {
namespace {

using namespace std::chrono_literals;
using e2e::PrintTo;

constexpr auto kLongerThanThePause = 800ms;

// The start's two empty lines, then the conversion's texts.
const std::string kStartLines = "\r\n\r\n";
const std::string kConversionTitle =
    "\r\nTAGSHIFT Version 2.01 Gamma-4 - display file macro converter\r\n"
    "\r\nTAGSHIFT actually converting WELCOME.ANS to WELCOME.CVT\r\n";
const std::string kDone = "\r\nDone!\r\n\r\n";
const std::string kReport = "\r\nDatei nicht gefunden in Modul TAGSHIFT an Adresse 1F3A:0152\r\n"
                            "\r\nBeliebige Taste zum Fortsetzen drücken\r\n";
const std::string kUsage = "Call: TAGSHIFT xx FILENAME  or  TAGSHIFT /?\r\n";

// What a terminal of 25 rows gets besides the texts under NO_COLOR.
const std::string kTakeOver = "\x1b[?25l\x1b[1;24r";
const std::string kClear = "\x1b[2J\x1b[H";
const std::string kGiveBack = "\x1b[?25h\x1b"
                              "7\x1b[r\x1b"
                              "8";

struct PlainCase {
  const char *rule;
  std::optional<std::string> term;
  std::optional<std::string> noColor;
  bool withExample; // else the source is missing
  std::vector<std::string> arguments;
  std::string expected; // every byte the program writes to the terminal
};

const PlainCase kPlain[] = {
    {"UnsetTerm",
     std::nullopt,
     std::nullopt,
     true,
     {"LF", "WELCOME"},
     kStartLines + kConversionTitle + kDone},
    {"EmptyTerm",
     "",
     std::nullopt,
     true,
     {"LF", "WELCOME"},
     kStartLines + kConversionTitle + kDone},
    {"DumbTerm",
     "dumb",
     std::nullopt,
     true,
     {"LF", "WELCOME"},
     kStartLines + kConversionTitle + kDone},
    {"DumbTermUsage", "dumb", std::nullopt, true, {}, kStartLines + kUsage},
    {"DumbTermReport",
     "dumb",
     std::nullopt,
     false,
     {"LF", "WELCOME"},
     kStartLines + kConversionTitle + kReport},
    {"NoColor",
     "xterm",
     "1",
     true,
     {"LF", "WELCOME"},
     kTakeOver + kClear + kStartLines + kClear + kConversionTitle + kDone + kGiveBack},
    {"NoColorReport",
     "xterm",
     "1",
     false,
     {"LF", "WELCOME"},
     kTakeOver + kClear + kStartLines + kClear + kConversionTitle + kReport + kGiveBack},
};

class PlainTerminal : public TerminalTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainTerminal, GetsTheseBytesAndNoOthers) {
  const PlainCase &plain = GetParam();
  if (plain.withExample) {
    putExample();
  }
  PtyOptions options;
  options.term = plain.term;
  options.noColor = plain.noColor;
  PtyRun &run = start(plain.arguments, options);
  if (!plain.withExample) {
    ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
    run.readFor(kLongerThanThePause);
    run.type("k");
  }
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited) << ending;
  EXPECT_TRUE(e2e::sameBytes(asPassedOn(plain.expected), run.received()));
  EXPECT_TRUE(keyboardModeGivenBack(run));
}

INSTANTIATE_TEST_SUITE_P(, PlainTerminal, ::testing::ValuesIn(kPlain),
                         [](const auto &info) { return std::string(info.param.rule); });

// The controlling terminal gets no clearing, colours or cursor either.
TEST_F(PlainTerminal, DumbTermWithTheTextsRedirectedGetsNothing) {
  putExample();
  PtyOptions options;
  options.term = "dumb";
  options.redirectStandardOutput = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(e2e::sameBytes("", run.received()));
  EXPECT_TRUE(keyboardModeGivenBack(run));
  EXPECT_TRUE(e2e::sameBytes(kStartLines + kConversionTitle + kDone, run.redirectedOutput()));
}

// NO_COLOR set but empty asks for nothing.
TEST_F(PlainTerminal, EmptyNoColorKeepsTheColours) {
  putExample();
  PtyOptions options;
  options.noColor = "";
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(shows(run.screen(), conversionScreen("WELCOME.ANS", "WELCOME.CVT")));
  EXPECT_TRUE(leftUsable(run));
}

} // namespace
} // namespace tagshift::terminal
