// Standard output redirected while the program runs in a terminal: the
// texts go to standard output as raw code page 437 bytes with CR LF, and
// the terminal gets only the clearing and the cursor. A colour would stay
// set for whoever writes there next, such as the program that a pipe
// feeds, and colour its text, never the program's own.
#include "e2e/e2e_support.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tagshift::terminal {
namespace {

using namespace std::chrono_literals;

struct RedirectedCase {
  const char *rule;
  std::vector<std::string> arguments;
  std::string expectedOutput;
  int exitStatus;
};

void PrintTo(const RedirectedCase &row, std::ostream *out) {
  *out << row.rule;
}

const RedirectedCase kRedirected[] = {
    {"Conversion", {"LF", "WELCOME"}, e2e::screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), 0},
    {"HelpScreen", {"/?"}, e2e::screen::helpScreen(), 0},
    // No key is waited for: the screen is not where the report went.
    {"RunTimeErrorReport",
     {"LF", "D:X"},
     e2e::screen::failedOpening(
         "D:X.ANS", "D:X.CVT",
         {e2e::error_text::kDeviceUnavailable, e2e::error_location::kResolveName}),
     3},
};

class RedirectedOutput : public TerminalTest,
                         public ::testing::WithParamInterface<RedirectedCase> {};

TEST_P(RedirectedOutput, TextsGoToTheFileAndTheTerminalSeesOnlyClearingAndTheCursor) {
  const RedirectedCase &redirected = GetParam();
  putExample();
  PtyOptions options;
  options.redirectStandardOutput = true;
  PtyRun &run = start(redirected.arguments, options);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == redirected.exitStatus) << ending;
  EXPECT_TRUE(e2e::sameBytes(redirected.expectedOutput, run.redirectedOutput()));

  // Cleared in the colours the terminal had, which stay as they were.
  const TerminalModel &screen = run.screen();
  EXPECT_TRUE(screen.wasCleared());
  for (int row = 1; row <= screen.rows(); ++row) {
    EXPECT_EQ(screen.text(row), "") << "row " << row << ": only the texts' file gets the texts";
    EXPECT_FALSE(screen.glyphWasWrittenOn(row)) << "row " << row;
  }
  EXPECT_TRUE(screen.scrollRegionsSet().empty()) << "no text scrolls on the terminal";
  EXPECT_FALSE(screen.renditionWasSelected()) << "a colour was left for the next writer";
  EXPECT_TRUE(leftUsable(run, kBusyColours));
}

INSTANTIATE_TEST_SUITE_P(, RedirectedOutput, ::testing::ValuesIn(kRedirected),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::terminal
