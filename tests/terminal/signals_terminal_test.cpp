// Keys and signals during a conversion: Ctrl-C and Ctrl-\ typed at the
// terminal do not stop it; SIGTERM and SIGHUP end it with the terminal
// usable.
#include "e2e/e2e_support.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace tagshift::terminal {
namespace {

constexpr std::string_view kSourceLine = "\x1b[1;33mHello \x06"
                                         "A, you have \x06"
                                         "M messages waiting\r\n";
constexpr std::string_view kConvertedLine = "\x1b[1;33mHello @NAME@, you have @MSGS@ messages "
                                            "waiting\r\n";
// Large enough that the run lasts a good part of a second.
constexpr std::size_t kSourceBytes = std::size_t{48} << 20;
constexpr std::size_t kLines = kSourceBytes / kSourceLine.size();

using e2e::repeated;

class LongConversion : public TerminalTest {
protected:
  PtyRun &startConverting() {
    put("BIG.ANS", repeated(kSourceLine, kLines));
    PtyRun &run = start({"LF", "BIG"});
    const bool converting = run.waitUntil([](const TerminalModel &screen) {
      return screen.rowHolding("converting BIG.ANS to BIG.CVT") == 4;
    });
    EXPECT_TRUE(converting) << describe(run.screen());
    return run;
  }
};

class BreakKeys : public TerminalTest {
protected:
  // Waits, without reading the terminal, until `holds` is true.
  static bool eventually(const std::function<bool()> &holds) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (holds()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

// The two keys arrive while the terminal has not yet shown what the program
// wrote before the conversion began, as a busy terminal may lag behind:
// they must not throw that away. They are not echoed either, and the
// conversion goes on to "Done!".
TEST_F(BreakKeys, CtrlCAndCtrlBackslashDoNotStopItNorCostTheScreen) {
  FedSource source(file("KEYS.ANS"));
  source.feed(kSourceLine);
  PtyRun &run = start({"LF", "KEYS"});
  // The destination is made once the title is written and the source open.
  ASSERT_TRUE(eventually([this] { return std::filesystem::exists(file("KEYS.CVT")); }));
  // A key typed after them shows when the terminal has taken them.
  run.type("\x03\x1c"
           "z");
  ASSERT_TRUE(eventually([&run] { return run.unreadKeys() == 1; }));
  ASSERT_TRUE(run.isRunning()) << "the keys stopped the program";
  source.feed(kSourceLine);
  source.end();

  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  EXPECT_TRUE(shows(run.screen(), conversionScreen("KEYS.ANS", "KEYS.CVT")));
  EXPECT_TRUE(bottomRowKeptFree(run.screen()));
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(contents("KEYS.CVT"), repeated(kConvertedLine, 2));
}

class EndingSignal : public LongConversion, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, EndsTheRunWithTheTerminalUsable) {
  PtyRun &run = startConverting();
  ASSERT_TRUE(run.isRunning()) << "the conversion ended too soon: make the generated file larger";
  EXPECT_FALSE(run.screen().cursorVisible());
  EXPECT_EQ(run.screen().scrollRegion(), (ScrollRegion{1, 24}));
  run.sendSignal(GetParam());
  const Ending ending = run.waitForEnd();
  EXPECT_EQ(ending.terminatingSignal, GetParam()) << ending;
  EXPECT_EQ(run.screen().rowHolding("Done!"), 0);
  EXPECT_TRUE(leftUsable(run));
  EXPECT_EQ(std::filesystem::file_size(file("BIG.ANS")), kLines * kSourceLine.size());
}

INSTANTIATE_TEST_SUITE_P(, EndingSignal, ::testing::Values(SIGTERM, SIGHUP), [](const auto &info) {
  return info.param == SIGTERM ? "Sigterm" : "Sighup";
});

// Every signal that ends a program by default and that it can catch, sent
// while the conversion waits for its source: the run ends by that signal,
// as it would have without a handler, with the terminal given back.
class EveryEndingSignal : public TerminalTest, public ::testing::WithParamInterface<int> {
protected:
  // The signals that dump core would leave a core file of the program.
  void SetUp() override {
    const rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  }
};

TEST_P(EveryEndingSignal, EndsTheRunByItWithTheTerminalUsable) {
  if (GetParam() == SIGRTMAX && !std::string_view(TAGSHIFT_EMULATOR).empty()) {
    GTEST_SKIP() << "qemu-user keeps the host's highest real-time signal for itself and hands "
                    "it to no program";
  }
  FedSource source(file("SIG.ANS"));
  source.feed(kSourceLine);
  PtyRun &run = start({"LF", "SIG"});
  const bool reading = run.waitUntil([](const TerminalModel &screen) {
    return screen.rowHolding("converting SIG.ANS to SIG.CVT") == 4 && screen.cursorRow() == 6;
  });
  ASSERT_TRUE(reading) << describe(run.screen());
  ASSERT_FALSE(run.screen().cursorVisible());
  run.sendSignal(GetParam());
  const Ending ending = run.waitForEnd();
  EXPECT_EQ(ending.terminatingSignal, GetParam()) << ending;
  EXPECT_TRUE(leftUsable(run));
}

INSTANTIATE_TEST_SUITE_P(, EveryEndingSignal,
                         ::testing::Values(SIGHUP, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                           SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSYS, SIGTRAP,
                                           SIGABRT, SIGILL, SIGFPE, SIGBUS, SIGSEGV, SIGRTMIN,
                                           SIGRTMAX),
                         [](const auto &info) {
                           if (info.param == SIGRTMIN || info.param == SIGRTMAX) {
                             return std::string(info.param == SIGRTMIN ? "RTMIN" : "RTMAX");
                           }
                           return std::string(sigabbrev_np(info.param));
                         });

} // namespace
} // namespace tagshift::terminal
