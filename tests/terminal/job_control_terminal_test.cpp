// What an operator does in a shell while a conversion runs: Ctrl-Z, fg and
// bg, kill %1, a hangup, resizing the window, typing. The test plays the
// shell's part: the program runs as a job in a process group of its own,
// moved in and out of the terminal's foreground, and gets its signals as
// a group. After each step the terminal is checked as the next program
// would find it.
#include "e2e/e2e_support.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tagshift::terminal {
namespace {

using namespace std::chrono_literals;
using e2e::PrintTo;

constexpr std::string_view kFirstLine = "\x1b[1;33mHello \x06"
                                        "A\r\n";
constexpr std::string_view kLastLine = "you have \x06"
                                       "M messages\r\n";
constexpr std::string_view kConverted = "\x1b[1;33mHello @NAME@\r\n"
                                        "you have @MSGS@ messages\r\n";
// Longer than the program's pause before it starts waiting for the key.
constexpr auto kLongerThanThePause = 800ms;

ExpectedScreen conversionUnderway() {
  return {
      {2, {{std::string(text::kCreditLine)}}},
      {4, conversionTitle("JOB.ANS", "JOB.CVT")},
  };
}

bool takenByTheProgram(const TerminalModel &screen) {
  return !screen.cursorVisible() && screen.scrollRegion() == ScrollRegion{1, screen.rows() - 1};
}

bool echoIsOff(const PtyRun &run) {
  return (run.mode().c_lflag & ECHO) == 0;
}

// A conversion of JOB.ANS that goes on until the test feeds its last line.
class FedConversion : public TerminalTest {
protected:
  // Starts it and waits until the program has opened the source and is
  // reading it: the cursor is then on row 6.
  PtyRun &startConverting(const PtyOptions &options = {}) {
    source_.emplace(file("JOB.ANS"));
    source_->feed(kFirstLine);
    PtyRun &run = start({"LF", "JOB"}, options);
    const bool reading = run.waitUntil([](const TerminalModel &screen) {
      return screen.rowHolding("converting JOB.ANS to JOB.CVT") == 4 && screen.cursorRow() == 6;
    });
    EXPECT_TRUE(reading) << describe(run.screen());
    return run;
  }

  void feedTheRest() {
    source_->feed(kLastLine);
    source_->end();
  }

  // The run ended as one that nothing disturbed.
  void expectDone(PtyRun &run, const ExpectedScreen &screen) {
    const Ending ending = run.waitForEnd();
    EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
    EXPECT_TRUE(shows(run.screen(), screen));
    EXPECT_TRUE(bottomRowKeptFree(run.screen()));
    EXPECT_TRUE(leftUsable(run));
    EXPECT_EQ(contents("JOB.CVT"), kConverted);
  }

private:
  std::optional<FedSource> source_;
};

PtyOptions asJob() {
  PtyOptions options;
  options.jobControl = true;
  return options;
}

TEST_F(FedConversion, CtrlZHandsTheTerminalBackAsAtTheEndAndFgTakesItAgain) {
  PtyRun &run = startConverting(asJob());
  EXPECT_TRUE(echoIsOff(run));
  run.type("\x1a");
  ASSERT_EQ(run.waitForStop(), SIGTSTP) << describe(run.screen());
  EXPECT_TRUE(leftUsable(run));
  EXPECT_TRUE(shows(run.screen(), conversionUnderway()));
  EXPECT_EQ(run.screen().cursorRow(), 6) << "giving the terminal back moved the cursor";
  EXPECT_EQ(run.screen().cursorColumn(), 1);

  run.resumeInForeground();
  ASSERT_TRUE(run.waitForContinue());
  ASSERT_TRUE(run.waitUntil(takenByTheProgram)) << describe(run.screen());
  EXPECT_EQ(run.screen().cursorRow(), 6);
  EXPECT_TRUE(echoIsOff(run));
  EXPECT_NE(run.mode().c_lflag & NOFLSH, 0U);

  feedTheRest();
  expectDone(run, conversionScreen("JOB.ANS", "JOB.CVT"));
}

// bg: the job goes on without the terminal and ends by itself; nothing
// but its last texts reach the terminal once it was handed back.
TEST_F(FedConversion, CtrlZThenBgFinishesWithItsExitStatus) {
  PtyRun &run = startConverting(asJob());
  run.type("\x1a");
  ASSERT_EQ(run.waitForStop(), SIGTSTP) << describe(run.screen());
  const std::size_t handedBackAt = run.received().size();
  run.resumeInBackground();
  ASSERT_TRUE(run.waitForContinue());
  EXPECT_TRUE(leftUsable(run)) << "the job took the terminal from the background";

  feedTheRest();
  expectDone(run, conversionScreen("JOB.ANS", "JOB.CVT"));
  EXPECT_TRUE(e2e::sameBytes(asPassedOn("Done!\r\n\r\n"), run.received().substr(handedBackAt)));
}

void spinFor(std::chrono::microseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// A script that sends kill -TSTP and kill -CONT back to back: the continue
// may come while the program still gives the terminal back for the stop,
// and must never be lost to it.
TEST_F(FedConversion, StopAndContinueBackToBackNeverLeaveItStopped) {
  constexpr int kPairs = 1000;
  PtyRun &run = startConverting(asJob());
  int leftStopped = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    run.sendSignal(SIGTSTP);
    // The continue comes at once or a little later, so that the pairs meet
    // every step of the stop's handling.
    spinFor(std::chrono::microseconds(pair % 50));
    run.sendSignal(SIGCONT);
    // Long enough for the stop's handler to end; what the program sent the
    // terminal is read meanwhile, so that it never waits for the terminal.
    run.readFor(1ms);
    if (run.staysStopped(100ms)) {
      ++leftStopped;
      run.sendSignal(SIGCONT);
    }
  }
  EXPECT_EQ(leftStopped, 0) << "of " << kPairs << " pairs";
  run.resumeInForeground();
  ASSERT_TRUE(run.waitUntil(takenByTheProgram)) << describe(run.screen());
  feedTheRest();
  expectDone(run, conversionScreen("JOB.ANS", "JOB.CVT"));
}

// ASAN_OPTIONS, for the programs started while it lives, with the leak
// check at the end left out (a later option overrides an earlier one).
class LeakCheckLeftOut {
public:
  LeakCheckLeftOut() {
    const char *found = std::getenv("ASAN_OPTIONS");
    if (found != nullptr) {
      found_ = found;
    }
    setenv("ASAN_OPTIONS", (found_.value_or("") + ":detect_leaks=0").c_str(), 1);
  }
  ~LeakCheckLeftOut() {
    if (found_.has_value()) {
      setenv("ASAN_OPTIONS", found_->c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
  }
  LeakCheckLeftOut(const LeakCheckLeftOut &) = delete;
  LeakCheckLeftOut &operator=(const LeakCheckLeftOut &) = delete;

private:
  std::optional<std::string> found_;
};

// A script in a shell without job control that stops and continues the
// program over and over (kill -TSTP, kill -CONT) while it writes its last
// lines and ends. In an orphaned process group the system makes no stop,
// but each signal still hands the terminal back and takes it again; the
// last hand-back, at the end, must never be undone by a signal that comes
// while it is made.
//
// In a sanitizer build the program goes without LeakSanitizer's check at
// its end: the check stops the program's threads under ptrace, which such
// a storm keeps from ever completing on a loaded machine.
TEST_F(FedConversion, AStopAndContinueStormUpToTheEndLeavesTheTerminalUsable) {
  constexpr int kPairsBeforeTheEnd = 500;
  const LeakCheckLeftOut leakCheckLeftOut;
  PtyRun &run = startConverting();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (int pair = 0; run.isRunning() && std::chrono::steady_clock::now() < deadline; ++pair) {
    if (pair == kPairsBeforeTheEnd) {
      feedTheRest();
    }
    run.sendSignal(SIGTSTP);
    spinFor(std::chrono::microseconds(pair % 50));
    run.sendSignal(SIGCONT);
    spinFor(std::chrono::microseconds(pair % 50));
    // Read now and then, so that the handlers never wait for the terminal;
    // seldom once the end is near, so that signals keep coming until then.
    const int sinceTheFeed = pair - kPairsBeforeTheEnd;
    if (sinceTheFeed < 0 ? pair % 16 == 15 : sinceTheFeed % 256 == 255) {
      run.readFor(1ms);
    }
  }
  expectDone(run, conversionScreen("JOB.ANS", "JOB.CVT"));
  EXPECT_NE(run.mode().c_lflag & ECHO, 0U);
  EXPECT_TRUE(run.screen().cursorVisible());
}

// With TERM=dumb the program sends no control sequences, so nothing of its
// own needs keeping apart from a stop's: while the terminal's output is
// held (Ctrl-S, a slow line) and the program's write waits for it, a stop
// comes at once, not once the output goes on. It is sent as kill -TSTP:
// Ctrl-Z typed at the terminal would let the held output go on first.
using DumbTerminalAsAJob = TerminalTest;

TEST_F(DumbTerminalAsAJob, AStopComesAtOnceWhileHeldOutputKeepsAWriteWaiting) {
  putExample();
  PtyOptions options = asJob();
  options.term = "dumb";
  options.outputHeld = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  run.readFor(kLongerThanThePause); // long enough to reach its first write
  ASSERT_TRUE(run.received().empty()) << "the output was not held";
  ASSERT_TRUE(run.isRunning());
  run.sendSignal(SIGTSTP);
  const int stopSignal = run.waitForStop(5s);
  run.type("\x11"); // Ctrl-Q: the output goes on
  ASSERT_EQ(stopSignal, SIGTSTP) << "the stop waited for the held output";
  EXPECT_TRUE(keyboardModeGivenBack(run));

  // Continued, it ends at once, often before its shell has told of the
  // continue: its end is what shows that it went on.
  run.resumeInForeground();
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_NE(run.screen().rowHolding("Done!"), 0) << describe(run.screen());
  EXPECT_TRUE(keyboardModeGivenBack(run));
}

struct EndingCase {
  const char *rule;
  int signalNumber;
  bool stopped; // else stopped and then continued in the background
};

const EndingCase kEndings[] = {
    {"KillOfTheStoppedJob", SIGTERM, true},
    {"HangupOfTheStoppedJob", SIGHUP, true},
    {"KillInTheBackground", SIGTERM, false},
    {"HangupInTheBackground", SIGHUP, false},
};

class EndingAJob : public FedConversion, public ::testing::WithParamInterface<EndingCase> {};

// kill %1 sends SIGTERM and, to a stopped job, SIGCONT; a hangup reaches a
// stopped job the same way. Either ends it by the signal; it never stays
// stopped.
TEST_P(EndingAJob, EndsItByTheSignalWithTheTerminalUsable) {
  const EndingCase &ending = GetParam();
  PtyRun &run = startConverting(asJob());
  run.type("\x1a");
  ASSERT_EQ(run.waitForStop(), SIGTSTP) << describe(run.screen());
  if (!ending.stopped) {
    run.resumeInBackground();
    ASSERT_TRUE(run.waitForContinue());
  }
  run.sendSignal(ending.signalNumber);
  if (ending.stopped) {
    run.sendSignal(SIGCONT);
  }
  const Ending ended = run.waitForEnd();
  EXPECT_EQ(ended.terminatingSignal, ending.signalNumber) << ended;
  EXPECT_TRUE(leftUsable(run));
  EXPECT_TRUE(shows(run.screen(), conversionUnderway()));
}

INSTANTIATE_TEST_SUITE_P(, EndingAJob, ::testing::ValuesIn(kEndings),
                         [](const auto &info) { return std::string(info.param.rule); });

struct ResizeCase {
  const char *rule;
  TerminalSize size;
  int doneRow; // where "Done!" ends up
};

const ResizeCase kResizes[] = {
    {"Taller", {30, 80}, 6},
    {"Shorter", {20, 80}, 6},
    {"NarrowerAndTaller", {40, 60}, 6},
    // The cursor on row 6 lands on the new bottom row: the screen scrolls
    // up by one, so the rest is written above that row and scrolls there.
    {"ShorterThanTheCursorRow", {5, 80}, 2},
};

class ResizeDuringARun : public FedConversion, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeDuringARun, TheBottomRowStaysOutOfScrollingAtTheNewSize) {
  const ResizeCase &resize = GetParam();
  PtyRun &run = startConverting();
  run.resize(resize.size);
  ASSERT_TRUE(run.waitUntil(takenByTheProgram)) << describe(run.screen());
  EXPECT_LT(run.screen().cursorRow(), resize.size.rows);

  feedTheRest();
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_EQ(run.screen().rowHolding("Done!"), resize.doneRow) << describe(run.screen());
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(contents("JOB.CVT"), kConverted);
}

INSTANTIATE_TEST_SUITE_P(, ResizeDuringARun, ::testing::ValuesIn(kResizes),
                         [](const auto &info) { return std::string(info.param.rule); });

// As in any full-screen program, keys typed meanwhile are not echoed over
// the screen; they wait for the shell.
TEST_F(FedConversion, KeysTypedDuringARunAreNotEchoedAndWaitForTheShell) {
  PtyRun &run = startConverting();
  run.type("xyz");
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return run.unreadKeys() == 3; }));
  feedTheRest();
  expectDone(run, conversionScreen("JOB.ANS", "JOB.CVT"));
  EXPECT_EQ(run.unreadKeys(), 3);
}

// ---- The key wait after a run-time error report, with the source missing.

class KeyWaitAsAJob : public TerminalTest {
protected:
  static bool waitingForTheKey(const PtyRun &run) { return (run.mode().c_lflag & ICANON) == 0; }

  static ExpectedScreen reportScreen() {
    return {
        {2, {{std::string(text::kCreditLine)}}},
        {4, conversionTitle("WELCOME.ANS", "WELCOME.CVT")},
        {6, {{"Datei nicht gefunden in Modul TAGSHIFT an Adresse 1F3A:0152", 10}}},
        {8, {{std::string(text::kPressAnyKey), 10}}},
    };
  }

  // fg for a job stopped at the key wait: it takes the terminal and the
  // keyboard again, and a key ends the wait.
  static void takeTheKeyInTheForeground(PtyRun &run) {
    run.resumeInForeground();
    ASSERT_TRUE(run.waitForContinue());
    ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &screen) {
      return takenByTheProgram(screen) && waitingForTheKey(run);
    })) << describe(run.screen());
    pressTheKey(run);
  }

  // After the pause a key ends the wait; the report's colour is still set.
  static void pressTheKey(PtyRun &run) {
    run.readFor(kLongerThanThePause);
    ASSERT_TRUE(run.isRunning());
    EXPECT_TRUE(coloursLeftAt(run.screen(), 10, 0));
    run.type("k");
    const Ending ending = run.waitForEnd(5s);
    EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
    EXPECT_TRUE(shows(run.screen(), reportScreen()));
    EXPECT_TRUE(leftUsable(run));
  }
};

TEST_F(KeyWaitAsAJob, AResizeIsNotAKey) {
  PtyRun &run = start({"LF", "WELCOME"});
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return waitingForTheKey(run); }));
  run.resize({30, 80});
  ASSERT_TRUE(run.waitUntil(takenByTheProgram)) << describe(run.screen());
  run.readFor(kLongerThanThePause);
  ASSERT_TRUE(run.isRunning()) << "the resize was taken as the key press";
  pressTheKey(run);
}

// Ctrl-Z is a key here, but kill -TSTP stops the job: the terminal goes
// back with its own colours and line editing; fg takes the report's colour
// and the keyboard again.
TEST_F(KeyWaitAsAJob, StopAndFgDuringTheWait) {
  PtyRun &run = start({"LF", "WELCOME"}, asJob());
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return waitingForTheKey(run); }));
  run.sendSignal(SIGTSTP);
  ASSERT_EQ(run.waitForStop(), SIGTSTP);
  EXPECT_TRUE(leftUsable(run));

  run.resumeInForeground();
  ASSERT_TRUE(run.waitForContinue());
  ASSERT_TRUE(run.waitUntil(takenByTheProgram)) << describe(run.screen());
  EXPECT_TRUE(waitingForTheKey(run));
  pressTheKey(run);
}

// The stop's handler is there again after a stop: a second kill -TSTP
// during the same wait shows the cursor and lets the whole screen scroll
// again, as the first did.
TEST_F(KeyWaitAsAJob, StoppedAgainAfterFgGivesTheTerminalBackAgain) {
  PtyRun &run = start({"LF", "WELCOME"}, asJob());
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return waitingForTheKey(run); }));
  for (const char *stop : {"the first stop", "the second stop"}) {
    run.sendSignal(SIGTSTP);
    ASSERT_EQ(run.waitForStop(), SIGTSTP) << stop;
    EXPECT_TRUE(leftUsable(run)) << stop;
    run.resumeInForeground();
    ASSERT_TRUE(run.waitForContinue()) << stop;
    ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &screen) {
      return takenByTheProgram(screen) && waitingForTheKey(run);
    })) << stop
        << "\n"
        << describe(run.screen());
  }
  pressTheKey(run);
}

// Three rows are the fewest that keep a row apart: the region becomes rows
// 1 and 2, set so that the cursor keeps its place (one row down and up
// again, scrolling the screen first when it is on the bottom row).
TEST_F(KeyWaitAsAJob, AResizeToThreeRowsSetsTheRegionAboveTheBottomRow) {
  constexpr std::string_view kRegionKeepingTheCursor = "\x1b"
                                                       "D\x1b[A\x1b"
                                                       "7\x1b[1;2r\x1b"
                                                       "8";
  PtyRun &run = start({"LF", "WELCOME"});
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return waitingForTheKey(run); }));
  const std::size_t before = run.received().size();
  run.resize({3, 80});
  run.readFor(kLongerThanThePause);
  ASSERT_TRUE(run.isRunning()) << "the resize was taken as the key press";
  EXPECT_TRUE(e2e::sameBytes(kRegionKeepingTheCursor, run.received().substr(before)));
  EXPECT_EQ(run.screen().scrollRegion(), (ScrollRegion{1, 2}));
  EXPECT_EQ(run.screen().cursorRow(), 2);

  // A second notice of the same size changes nothing.
  const std::size_t afterTheResize = run.received().size();
  run.sendSignal(SIGWINCH);
  run.readFor(kLongerThanThePause);
  EXPECT_EQ(run.received().substr(afterTheResize), "");
  EXPECT_EQ(run.screen().cursorRow(), 2);

  run.type("k");
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  EXPECT_TRUE(leftUsable(run));
}

// Sent to the background during the wait (kill -TSTP, then bg), the job
// stops again for the key, as any program reading the terminal there does,
// and takes it once it is in the foreground.
TEST_F(KeyWaitAsAJob, SentToTheBackgroundDuringTheWaitStopsForTheKey) {
  PtyRun &run = start({"LF", "WELCOME"}, asJob());
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  ASSERT_TRUE(run.waitUntil([&run](const TerminalModel &) { return waitingForTheKey(run); }));
  run.readFor(kLongerThanThePause); // the program reads the keyboard now
  run.sendSignal(SIGTSTP);
  ASSERT_EQ(run.waitForStop(), SIGTSTP);
  run.resumeInBackground();
  // It may stop again before the shell sees it go on.
  run.readFor(kLongerThanThePause);
  const int stopSignal = run.waitForStop();
  ASSERT_TRUE(stopSignal == SIGTTOU || stopSignal == SIGTTIN)
      << "stopped by " << stopSignal << ", running " << run.isRunning();
  EXPECT_TRUE(leftUsable(run));

  takeTheKeyInTheForeground(run);
}

// A job started in the background that comes to the key wait is stopped by
// the terminal, as any program reading from it there is; it gives the
// terminal back first, and waits for the key once it is in the foreground.
TEST_F(KeyWaitAsAJob, BackgroundJobStopsForTheKeyAndTakesItInTheForeground) {
  PtyOptions options;
  options.background = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const int stopSignal = run.waitForStop();
  ASSERT_TRUE(stopSignal == SIGTTOU || stopSignal == SIGTTIN) << describe(run.screen());
  EXPECT_TRUE(leftUsable(run));

  takeTheKeyInTheForeground(run);
}

// Started as by "(tagshift LF WELCOME </dev/tty &)", the program waits in
// an orphaned process group: no shell can bring it to the foreground, and
// the system discards a stop for it, so no key can ever come. The wait
// ends at once, as after a key, rather than reading again for ever.
TEST_F(KeyWaitAsAJob, InAnOrphanedProcessGroupEndsAsAfterAKey) {
  PtyOptions options;
  options.orphaned = true;
  PtyRun &run = start({"LF", "WELCOME"}, options);
  const Ending ending = run.waitForEnd(5s);
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
  EXPECT_TRUE(shows(run.screen(), reportScreen()));
  EXPECT_TRUE(leftUsable(run));
}

} // namespace
} // namespace tagshift::terminal
