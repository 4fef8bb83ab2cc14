// Terminals smaller and larger than 80 by 25: the program takes the size it
// finds, wraps at its right margin, and scrolls only the rows above the
// bottom row, which output never reaches.
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::terminal {
namespace {

using Line = std::vector<Shown>;

// The rows that lines of plain ASCII text fill on a screen of `columns`:
// a line longer than that goes on in the next row.
std::vector<Line> wrapped(const std::vector<Line> &lines, int columns) {
  std::vector<Line> rows;
  for (const Line &line : lines) {
    rows.emplace_back();
    std::size_t used = 0;
    for (const Shown &run : line) {
      std::string_view rest = run.text;
      while (!rest.empty()) {
        if (used == static_cast<std::size_t>(columns)) {
          rows.emplace_back();
          used = 0;
        }
        const std::size_t taken = std::min(rest.size(), static_cast<std::size_t>(columns) - used);
        rows.back().push_back({std::string(rest.substr(0, taken)), run.foreground, run.background});
        rest.remove_prefix(taken);
        used += taken;
      }
    }
  }
  return rows;
}

struct Screenful {
  ExpectedScreen rows;
  int cursorRow = 0;
};

// What the lines leave on a screen of `size` with the bottom row kept out
// of scrolling: the last rows of their output above it, and the cursor in
// the empty row after the last line end.
Screenful afterWriting(const std::vector<Line> &lines, TerminalSize size) {
  std::vector<Line> rows = wrapped(lines, size.columns);
  rows.emplace_back();
  const std::size_t shown = std::min(rows.size(), static_cast<std::size_t>(size.rows - 1));
  rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(shown));
  Screenful screen;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].empty()) {
      screen.rows[static_cast<int>(i) + 1] = rows[i];
    }
  }
  screen.cursorRow = static_cast<int>(rows.size());
  return screen;
}

std::vector<Line> helpOutput() {
  std::vector<Line> lines{{}, {}};
  for (const Line &line : helpLines()) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<Line> usageOutput() {
  return {{}, {}, {{std::string(text::kUsageLine)}}};
}

std::vector<Line> conversionOutput() {
  return {{}, {{std::string(text::kCreditLine)}},
          {}, conversionTitle("WELCOME.ANS", "WELCOME.CVT"),
          {}, {{"Done!"}},
          {}};
}

struct SizeCase {
  const char *rule;
  TerminalSize size;
  std::vector<std::string> arguments;
  std::vector<Line> (*output)();
};

void PrintTo(const SizeCase &row, std::ostream *out) {
  *out << row.rule;
}

const SizeCase kSizes[] = {
    {"HelpInALargerTerminal", {40, 120}, {"/?"}, helpOutput},
    {"HelpInAShorterTerminalScrolls", {12, 80}, {"/?"}, helpOutput},
    {"HelpInANarrowerTerminalWraps", {25, 60}, {"/?"}, helpOutput},
    {"HelpInASmallTerminal", {10, 40}, {"/?"}, helpOutput},
    {"UsageInThreeRows", {3, 80}, {}, usageOutput},
    {"ConversionInSixRows", {6, 80}, {"LF", "WELCOME"}, conversionOutput},
    {"ConversionInAWideTerminal", {25, 200}, {"LF", "WELCOME"}, conversionOutput},
};

class TerminalSizes : public TerminalTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TerminalSizes, OutputScrollsAboveTheBottomRowAndNeverReachesIt) {
  const SizeCase &sizeCase = GetParam();
  putExample();
  PtyOptions options;
  options.size = sizeCase.size;
  PtyRun &run = start(sizeCase.arguments, options);
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited) << ending;
  const Screenful expected = afterWriting(sizeCase.output(), sizeCase.size);
  EXPECT_TRUE(shows(run.screen(), expected.rows));
  EXPECT_EQ(run.screen().cursorRow(), expected.cursorRow);
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
}

INSTANTIATE_TEST_SUITE_P(, TerminalSizes, ::testing::ValuesIn(kSizes),
                         [](const auto &info) { return std::string(info.param.rule); });

// A terminal that never told its size (a serial line, a pseudo-terminal
// nobody sized) reports 0 rows: the program takes the PC's 25 and keeps
// the 25th out of scrolling.
using SizeNeverSet = TerminalTest;

TEST_F(SizeNeverSet, TheProgramTakesTwentyFiveRows) {
  putExample();
  PtyOptions options;
  options.sizeNeverSet = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  const std::string_view takeOver = "\x1b[?25l\x1b[1;24r"; // cursor hidden, rows 1 to 24
  EXPECT_EQ(run.received().substr(0, takeOver.size()), takeOver);
  EXPECT_TRUE(shows(run.screen(), conversionScreen("WELCOME.ANS", "WELCOME.CVT")));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
}

} // namespace
} // namespace tagshift::terminal
