// The run-time error report in a terminal: its German text in the glyphs of
// code page 437, the prompt, and the wait for one key press that typed-ahead
// keys do not satisfy.
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace tagshift::terminal {
namespace {

using namespace std::chrono_literals;

// Longer than the program's pause before it starts waiting.
constexpr auto kLongerThanThePause = 800ms;
constexpr std::string_view kTypedAhead = "typed ahead\r";

struct ReportCase {
  const char *rule;
  std::vector<std::string> arguments;
  std::string sourceName; // as the screen shows it
  std::string destinationName;
  std::string reportLine;
};

void PrintTo(const ReportCase &row, std::ostream *out) {
  *out << row.rule;
}

const ReportCase kReports[] = {
    {"MissingSource",
     {"LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     "Datei nicht gefunden in Modul TAGSHIFT an Adresse 1F3A:0152"},
    {"OtherDrive",
     {"LF", "D:X"},
     "D:X.ANS",
     "D:X.CVT",
     "Gerät nicht verfügbar in Modul TAGSHIFT an Adresse 1F3A:0126"},
    // An ESC typed in a name shows as its glyph and never reaches the
    // terminal as a control.
    {"EscapeInName",
     {"LF", "\x1b"
            "c"},
     "←C.ANS",
     "←C.CVT",
     "Unzulässiger Dateiname in Modul TAGSHIFT an Adresse 1F3A:0126"},
};

// The files are opened after the title, in colour 10, so the report and
// the prompt stay in it.
ExpectedScreen reportScreen(const ReportCase &report) {
  return {
      {2, {{std::string(text::kCreditLine)}}},
      {4, conversionTitle(report.sourceName, report.destinationName)},
      {6, {{report.reportLine, 10}}},
      {8, {{std::string(text::kPressAnyKey), 10}}},
  };
}

const ReportCase &missingSource() {
  return kReports[0];
}

class RunTimeReport : public TerminalTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(RunTimeReport, WaitsForAKeyTypedAfterThePromptThenEndsWithStatusThree) {
  const ReportCase &report = GetParam();
  PtyOptions options;
  options.typedAhead = kTypedAhead;
  PtyRun &run = start(report.arguments, options);
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());

  run.readFor(kLongerThanThePause);
  ASSERT_TRUE(run.isRunning()) << "the keys typed before the prompt were taken as the key press";
  EXPECT_TRUE(shows(run.screen(), reportScreen(report)));
  EXPECT_EQ(run.screen().cursorRow(), 8);
  EXPECT_EQ(run.screen().cursorColumn(), 39);
  EXPECT_FALSE(run.screen().cursorVisible());
  EXPECT_EQ(run.screen().scrollRegion(), (ScrollRegion{1, 24}));
  EXPECT_EQ(run.mode().c_lflag & ECHO, 0U) << "the key press would be echoed";

  run.type("k");
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  EXPECT_TRUE(shows(run.screen(), reportScreen(report)));
  EXPECT_EQ(run.screen().cursorRow(), 9);
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(run.unreadKeys(), 0);
  EXPECT_FALSE(std::filesystem::exists(file("WELCOME.CVT")));
}

INSTANTIATE_TEST_SUITE_P(, RunTimeReport, ::testing::ValuesIn(kReports),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- What counts as the one key press.

struct KeyCase {
  const char *rule;
  std::string_view bytes; // as the terminal sends the key
};

void PrintTo(const KeyCase &row, std::ostream *out) {
  *out << row.rule;
}

const KeyCase kKeys[] = {
    {"Letter", "k"},  {"Enter", "\r"},         {"CursorUp", "\x1b[A"},
    {"F1", "\x1bOP"}, {"NonAsciiLetter", "ü"}, {"CtrlC", "\x03"},
};

class KeyPress : public TerminalTest, public ::testing::WithParamInterface<KeyCase> {};

// A key's whole sequence is taken, so none of it is left for the shell.
TEST_P(KeyPress, IsTakenWholeWithoutEcho) {
  PtyRun &run = start(missingSource().arguments);
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  run.readFor(kLongerThanThePause);
  run.type(GetParam().bytes);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  EXPECT_TRUE(shows(run.screen(), reportScreen(missingSource())));
  EXPECT_EQ(run.unreadKeys(), 0);
  EXPECT_TRUE(leftUsable(run));
}

INSTANTIATE_TEST_SUITE_P(, KeyPress, ::testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.rule); });

class KeyWait : public TerminalTest {};

// Keys typed in the short pause after the prompt are typed ahead too: they
// are neither shown nor counted.
TEST_F(KeyWait, KeysTypedDuringThePauseAreNeitherShownNorCounted) {
  PtyRun &run = start(missingSource().arguments);
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  run.type("x");
  run.readFor(kLongerThanThePause);
  ASSERT_TRUE(run.isRunning()) << "a key typed during the pause was taken as the key press";
  EXPECT_TRUE(shows(run.screen(), reportScreen(missingSource())));
  run.type("k");
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  EXPECT_TRUE(shows(run.screen(), reportScreen(missingSource())));
  EXPECT_TRUE(leftUsable(run));
}

// SIGTERM or SIGHUP while the keyboard is taken for the key press: the
// terminal gets its keyboard mode, cursor and scrolling back.
TEST_F(KeyWait, SignalDuringTheWaitGivesTheTerminalBack) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    PtyRun &run = start(missingSource().arguments);
    ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
    run.readFor(kLongerThanThePause);
    ASSERT_EQ(run.mode().c_lflag & ICANON, 0U) << "the program is not waiting for the key yet";
    run.sendSignal(signalNumber);
    const Ending ending = run.waitForEnd(5s);
    EXPECT_EQ(ending.terminatingSignal, signalNumber) << ending;
    EXPECT_TRUE(leftUsable(run));
  }
}

// With standard input not the terminal there is nothing to wait for: the
// report ends the program at once, without the prompt.
TEST_F(KeyWait, NoPromptWhenTheKeyboardIsNotTheTerminal) {
  PtyOptions options;
  options.inputFromNull = true;
  PtyRun &run = start(missingSource().arguments, options);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  ExpectedScreen expected = reportScreen(missingSource());
  expected.erase(8);
  EXPECT_TRUE(shows(run.screen(), expected));
  EXPECT_EQ(run.screen().cursorRow(), 7);
  EXPECT_TRUE(leftUsable(run));
}

} // namespace
} // namespace tagshift::terminal
