// Standard output redirected while the program runs in a terminal: the
// texts go to standard output as raw code page 437 bytes with CR LF, and
// the terminal gets only the clearing and the cursor. A colour would stay
// set for whoever writes there next, such as the program that a pipe
// feeds, and colour its text, never the program's own. Nor are the
// terminal's modes changed: a pager that the pipe feeds uses them.
#include "e2e/e2e_support.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>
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

// ---- A pager on the same terminal, reading the texts from a pipe.

std::optional<std::filesystem::path> programOnPath(std::string_view name) {
  const char *path = std::getenv("PATH");
  std::string_view folders = path == nullptr ? "" : path;
  while (!folders.empty()) {
    const std::size_t colon = std::min(folders.find(':'), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    folders.remove_prefix(std::min(colon + 1, folders.size()));
  }
  return std::nullopt;
}

std::string shellQuoted(std::string_view word) {
  std::string quoted = "'";
  for (const char byte : word) {
    quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  }
  return quoted + "'";
}

// The program's texts piped into less, which starts as it would from a
// shell of its own (no options from the environment, no history file),
// at once or `delay` later.
std::string pagedCommand(const std::vector<std::string> &arguments,
                         const std::filesystem::path &less, std::chrono::milliseconds delay) {
  std::string command = "unset LESS LESSOPEN LESSCLOSE LESSKEY LESSKEYIN; "
                        "LESSHISTFILE=-; export LESSHISTFILE; " +
                        shellQuoted(kProgram.string());
  for (const std::string &argument : arguments) {
    command += " " + shellQuoted(argument);
  }
  command += " | ";
  if (delay.count() > 0) {
    const std::string seconds = std::to_string(static_cast<double>(delay.count()) / 1000);
    return command + "{ sleep " + seconds + "; exec " + shellQuoted(less.string()) + "; }";
  }
  return command + shellQuoted(less.string());
}

// What differs between the terminal's mode and the one it had.
std::string modeDifferences(const termios &mode, const termios &before) {
  std::ostringstream differences;
  differences << std::hex;
  const auto compare = [&differences](const char *field, tcflag_t now, tcflag_t was) {
    if (now != was) {
      differences << " " << field << " 0x" << now << " (was 0x" << was << ")";
    }
  };
  compare("c_iflag", mode.c_iflag, before.c_iflag);
  compare("c_oflag", mode.c_oflag, before.c_oflag);
  compare("c_cflag", mode.c_cflag, before.c_cflag);
  compare("c_lflag", mode.c_lflag, before.c_lflag);
  for (std::size_t index = 0; index < NCCS; ++index) {
    compare("c_cc", mode.c_cc[index], before.c_cc[index]);
  }
  return differences.str();
}

struct PagedCase {
  const char *rule;
  std::vector<std::string> arguments;
};

void PrintTo(const PagedCase &row, std::ostream *out) {
  *out << row.rule;
}

const PagedCase kPaged[] = {
    {"Conversion", {"LF", "WELCOME"}},
    {"HelpScreen", {"/?"}},
};

class PagedOutput : public TerminalTest, public ::testing::WithParamInterface<PagedCase> {
protected:
  // One run of the pipeline until less has quit: what went wrong, if
  // anything. The output is held until less has surely started.
  std::string pageOnce(const std::filesystem::path &less, std::chrono::milliseconds delay) {
    PtyOptions options;
    options.outputHeld = true;
    PtyRun &run = startInShell(pagedCommand(GetParam().arguments, less, delay), options);
    run.readFor(delay + 200ms);
    run.type("\x11");
    const bool atTheEnd = run.waitUntil([&run](const TerminalModel &) {
      return run.received().find("(END)") != std::string::npos;
    });
    if (!atTheEnd) {
      return "less never showed the end of the texts";
    }
    // By then the program has ended, and less reads the keyboard key by key.
    std::string faults;
    if ((run.mode().c_lflag & ICANON) != 0) {
      faults += " less was left reading the keyboard by lines;";
      run.type("q\r");
    } else {
      run.type("q");
    }
    const Ending ending = run.waitForEnd();
    if (!ending.exited || ending.exitStatus != 0) {
      faults += " the pipeline ended badly;";
    }
    const std::string changed = modeDifferences(run.mode(), shellTerminalMode());
    if (!changed.empty()) {
      faults += " the terminal's mode changed:" + changed;
    }
    return faults;
  }
};

// The program and less take the terminal at the same moment: a mode that
// the program changed and put back then would be less's, and the one less
// puts back at its end the program's. The run is repeated with less
// started at once or up to 80 ms later, while the program's first write to
// the terminal waits (its output held, as on a slow line), so that the two
// meet in every order.
TEST_P(PagedOutput, LeavesTheTerminalsModesToThePager) {
  const std::optional<std::filesystem::path> less = programOnPath("less");
  if (!less.has_value()) {
    GTEST_SKIP() << "less is not installed (Debian's package less)";
  }
  putExample();
  constexpr int kTries = 20;
  int faulty = 0;
  std::string firstFault;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    const std::string faults = pageOnce(*less, (attempt % 5) * 20ms);
    if (faults.empty()) {
      continue;
    }
    ++faulty;
    if (firstFault.empty()) {
      firstFault = "try " + std::to_string(attempt) + ":" + faults;
    }
  }
  EXPECT_EQ(faulty, 0) << "of " << kTries << " tries; " << firstFault;
}

INSTANTIATE_TEST_SUITE_P(, PagedOutput, ::testing::ValuesIn(kPaged),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::terminal
