// The program's screens as an operator sees them in a 80 by 25 terminal:
// every row's text and colours, where the cursor is left, and the terminal
// handed back usable.
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tagshift::terminal {
namespace {

class Screens : public TerminalTest {};

// WELCOME.ANS as converted in the long form: its five codes become macros
// and the Ctrl-Z end mark is not copied.
std::string convertedExample(std::string bytes) {
  bytes.erase(bytes.find('\x1a'));
  const std::pair<std::string_view, std::string_view> replacements[] = {
      {"\x06"
       "A",
       "@NAME@"},
      {"\x06"
       "B",
       "@CITY@"},
      {"\x0b"
       "J",
       "@CURRDATE@"},
      {"\x0b"
       "I",
       "@CURRTIME@"},
      {"\x06"
       "M",
       "@MSGS@"},
  };
  for (const auto &[code, macro] : replacements) {
    const std::size_t at = bytes.find(code);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the example lacks a code it is known to hold";
      continue;
    }
    bytes.replace(at, code.size(), macro);
  }
  return bytes;
}

TEST_F(Screens, NoArgumentsShowTheUsageLineAloneOnRowThreeInTheDefaultColours) {
  PtyRun &run = start({});
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 1) << ending;
  EXPECT_TRUE(shows(run.screen(), {{3, {{std::string(text::kUsageLine)}}}}));
  EXPECT_EQ(run.screen().cursorRow(), 4);
  EXPECT_TRUE(run.screen().wasCleared());
  EXPECT_TRUE(coloursLeftAt(run.screen(), 7, 0));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
}

TEST_F(Screens, HelpScreenShowsEachLineInItsColourAndEndsInLightGreyOnBlack) {
  PtyRun &run = start({"/?"});
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  ExpectedScreen expected;
  int row = 3;
  for (const auto &line : helpLines()) {
    expected[row++] = line;
  }
  EXPECT_TRUE(shows(run.screen(), expected));
  EXPECT_EQ(run.screen().cursorRow(), 21);
  EXPECT_TRUE(coloursLeftAt(run.screen(), 7, 0));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
}

TEST_F(Screens, ConversionOfTheShippedExampleShowsTheNamesAndDone) {
  putExample();
  PtyRun &run = start({"LF", "WELCOME"});
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(shows(run.screen(), conversionScreen("WELCOME.ANS", "WELCOME.CVT")));
  EXPECT_EQ(run.screen().cursorRow(), 8);
  EXPECT_TRUE(coloursLeftAt(run.screen(), 7, 0));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(contents("WELCOME.CVT"), convertedExample(contents("WELCOME.ANS")));
}

TEST_F(Screens, UnknownCodeShowsTheTranslationErrorInLightRed) {
  put("MENU.ANS", "\x1b[0mfirst line\r\nsecond \x0bW line\r\nthird line\r\n");
  PtyRun &run = start({"LF", "MENU"});
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 2) << ending;
  EXPECT_TRUE(shows(run.screen(), {
                                      {2, {{std::string(text::kCreditLine)}}},
                                      {4, conversionTitle("MENU.ANS", "MENU.CVT")},
                                      {7, {{std::string(text::kTranslationError), 12}}},
                                  }));
  EXPECT_EQ(run.screen().cursorRow(), 9);
  EXPECT_TRUE(coloursLeftAt(run.screen(), 7, 0));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(contents("MENU.CVT"), "\x1b[0mfirst line\r\n");
}

// A name's code page letters show as themselves; the name reaches the
// file system as UTF-8 again.
TEST_F(Screens, NamesShowTheirCodePageLetters) {
  put("MüLL.ANS", "caf\x82 \x06"
                  "A\r\n");
  PtyRun &run = start({"lf", "müll"});
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(shows(run.screen(), conversionScreen("MüLL.ANS", "MüLL.CVT")));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(contents("MüLL.CVT"), "caf\x82 @NAME@\r\n");
}

// A job in the background writes its screen, but leaves the terminal's
// mode to the foreground: changing it there would stop the job.
TEST_F(Screens, ConversionInTheBackgroundRunsThrough) {
  putExample();
  PtyOptions options;
  options.background = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(shows(run.screen(), conversionScreen("WELCOME.ANS", "WELCOME.CVT")));
  EXPECT_TRUE(leftUsable(run));
}

} // namespace
} // namespace tagshift::terminal
