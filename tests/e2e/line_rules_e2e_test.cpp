// How the source is cut into lines and how the lines reach the destination,
// seen from outside: source bytes in, destination bytes out.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;

using namespace std::string_literals;

constexpr std::size_t kBufferSize = 512;

std::string filler(std::size_t count) {
  return std::string(count, 'a');
}

// Numbered lines with codes, so that a lost, doubled or reordered buffer
// shows as a wrong line.
struct NumberedLines {
  std::string source;
  std::string destination;
};

NumberedLines numberedLines(int count) {
  NumberedLines file;
  for (int number = 0; number < count; ++number) {
    const std::string colour = "\x1b[1;3" + std::to_string(number % 8) + "m";
    const std::string counter = std::to_string(number);
    file.source += colour + counter +
                   " \x06"
                   "A says \x0b"
                   "I\r\n";
    file.destination += colour + counter + " @NAME@ says @CURRTIME@\r\n";
  }
  return file;
}

struct LineRuleCase {
  const char *rule;
  std::string source;
  std::string destination;
  // A destination file left from an earlier run, when not empty.
  std::string earlierDestination = {};
};

const LineRuleCase kLineRules[] = {
    {"CrLfLastLineGetsNoExtraEmptyLine", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
    {"CtrlZAfterLastCrLfEndsTheText",
     "one\r\ntwo\r\n\x1a"
     "after\r\nSAUCE00",
     "one\r\ntwo\r\n"},
    {"CrLfCrLfAtEndGivesOneEmptyLine", "one\r\n\r\n", "one\r\n\r\n"},
    {"LastLineWithoutCrGetsCrLf", "one\r\ntwo", "one\r\ntwo\r\n"},
    {"SecondLfAfterCrLfIsALineOfItsOwn", "one\r\n\n", "one\r\n\n\r\n"},
    {"CtrlZInsideALineEndsTheTextThere",
     "one\r\ntw\x1a"
     "o\r\nthree\r\n",
     "one\r\ntw\r\n"},
    {"LfOnlyFileIsOneLine", "one\ntwo\n", "one\ntwo\n\r\n"},
    {"LfCrDoesNotEndALine", "one\n\rtwo\r\n", "one\n\rtwo\r\n"},
    {"CrAfterLfCrEndsTheLine", "one\n\r\rtwo", "one\n\r\r\ntwo\r\n"},
    {"LoneCrEndsALine", "one\rtwo\r", "one\r\ntwo\r\n"},
    {"CrCrLfGivesAnEmptyLine", "one\r\r\ntwo\r\n", "one\r\n\r\ntwo\r\n"},
    {"NulBytesAreDropped", "\0o\0ne\r\nt\0wo\r\n"s, "one\r\ntwo\r\n"},
    {"NulBetweenCrAndLfLeavesTheLfToTheNextLine", "one\r\0\ntwo"s, "one\r\n\ntwo\r\n"},
    {"OneEmptyLineStaysOneEmptyLine", "\r\n", "\r\n"},
    {"LoneLfIsALineHoldingIt", "\n", "\n\r\n"},
    {"EscapeControlAndHighBytesPassUnchanged", "\x1b[0;1;33m\t\x0c\x01\x7f\x80\xb0\xdb\xff\r\n",
     "\x1b[0;1;33m\t\x0c\x01\x7f\x80\xb0\xdb\xff\r\n"},
    // The 512-byte buffers must not show in the result.
    {"LineLongerThanABuffer", filler(1300) + "\r\nb\r\n", filler(1300) + "\r\nb\r\n"},
    {"CrLfSplitByTheBufferEnd", filler(kBufferSize - 1) + "\r\nnext\r\n",
     filler(kBufferSize - 1) + "\r\nnext\r\n"},
    {"LfCrSplitByTheBufferEnd", filler(kBufferSize - 1) + "\n\rnext\r\n",
     filler(kBufferSize - 1) + "\n\rnext\r\n"},
    {"TextEndingExactlyAtTheBufferEnd", filler(kBufferSize - 2) + "\r\n",
     filler(kBufferSize - 2) + "\r\n"},
    {"CtrlZFirstInTheSecondBuffer",
     filler(kBufferSize - 2) + "\r\n\x1a"
                               "after",
     filler(kBufferSize - 2) + "\r\n"},
    {"SeveralKilobytesConvertLineByLine", numberedLines(300).source,
     numberedLines(300).destination},
    {"ExistingDestinationIsReplaced", "new\r\n", "new\r\n",
     std::string(3 * kBufferSize, 'o') + "\r\nold tail\r\n"},
    {"NulFirstInTheSecondBuffer", filler(kBufferSize) + "\0b\r\n"s, filler(kBufferSize) + "b\r\n"},
};

class LineRules : public ::testing::TestWithParam<LineRuleCase>, public ProgramTest {};

TEST_P(LineRules, DestinationHoldsTheLinesWithCrLf) {
  const LineRuleCase &testCase = GetParam();
  put("WELCOME.ANS", testCase.source);
  if (!testCase.earlierDestination.empty()) {
    put("WELCOME.CVT", testCase.earlierDestination);
  }
  const ProgramRun run = this->run({"LF", "WELCOME"});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(testCase.destination, contents("WELCOME.CVT")));
  EXPECT_TRUE(sameBytes(testCase.source, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, LineRules, ::testing::ValuesIn(kLineRules),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Standard output that nobody reads, that cannot take the text, or that
// is not open at all: the program still converts the whole file, with
// nothing else in it, and reports success.

struct OutputCase {
  const char *rule;
  OutputChannel channel;
  bool inputClosed;
};

// With descriptors 0 and 1 closed, the next files opened would take them,
// and the screen texts would land in the destination.
const OutputCase kFailingOutputs[] = {
    {"BrokenPipe", OutputChannel::BrokenPipe, false},
    {"FullDevice", OutputChannel::FullDevice, false},
    {"ClosedOutput", OutputChannel::Closed, false},
    {"ClosedInputAndOutput", OutputChannel::Closed, true},
};

class FailingStandardOutput : public ::testing::TestWithParam<OutputCase>, public ProgramTest {};

TEST_P(FailingStandardOutput, DoesNotStopTheConversion) {
  if (skippedOnWindows(not_on_windows::kFailingOutput)) {
    GTEST_SKIP() << not_on_windows::kFailingOutput;
  }
  const NumberedLines file = numberedLines(100);
  put("WELCOME.ANS", file.source);
  RunOptions options;
  options.workingDirectory = directory();
  options.standardOutput = GetParam().channel;
  options.standardInputClosed = GetParam().inputClosed;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(file.destination, contents("WELCOME.CVT")));
  EXPECT_TRUE(sameBytes(file.source, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, FailingStandardOutput, ::testing::ValuesIn(kFailingOutputs),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
