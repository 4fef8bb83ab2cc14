// The command line as a user meets it: the screens that answer a command
// tail, and the tails that start a conversion.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;

// ---- Tails answered by a screen of the command line; no file is touched.

struct ScreenCase {
  // Becomes part of the test's name through the suite's name generator, so it has to be unique in
  // the table and hold only characters that GoogleTest accepts there.
  const char *rule;
  // Separate words as the program receives them; where blanks, empty words or tabs sit inside them
  // is part of what a case tests.
  std::vector<std::string> arguments;
  std::string expectedOutput;
  int expectedStatus;
  // The reason printed when the case is skipped on Windows; it stays null for cases that name no
  // such reason.
  const char *notOnWindows = nullptr;
};

std::string usage() {
  return screen::commandLineMessage(screen::kUsageLine);
}
std::string help() {
  return screen::helpScreen();
}

// The tail is the arguments joined by single blanks; a DOS command tail
// holds at most 126 characters.
std::string tailOfLength(std::size_t length, std::string_view ending) {
  // The form and its blank take 3 characters, the ending its own size, and the letter A fills the
  // rest: length 126 with HELP gives 3 + 119 + 4. The length must be at least 3 plus the ending's
  // size, or the unsigned subtraction wraps to a huge count.
  return "XF " + std::string(length - 3 - ending.size(), 'A') + std::string(ending);
}

// Several rows pin down which rule wins. The words "/?" and "" join to "/? ", which no longer ends
// in a question mark, so usage appears. ABCDEFGHIJ.ANS is both too long and dotted, and the dot
// decides the message. In the last row the cut after 126 characters drops the final P, so the tail
// ends in HEL and XF is left as an unknown form.
const ScreenCase kScreenCases[] = {
    {"NoTailShowsUsage", {}, usage(), kRefused},
    {"BlanksOnlyShowUsage", {"   "}, usage(), kRefused},
    {"SlashQuestionMarkShowsHelp", {"/?"}, help(), kDone},
    {"QuestionMarkShowsHelp", {"?"}, help(), kDone},
    {"HelpShowsHelp", {"HELP"}, help(), kDone},
    {"SlashHelpShowsHelp", {"/HELP"}, help(), kDone},
    {"DashHelpShowsHelp", {"-HELP"}, help(), kDone},
    {"LowerCaseHelpShowsHelp", {"help"}, help(), kDone},
    {"NameEndingInHelpShowsHelp", {"LF", "ANYHELP"}, help(), kDone},
    {"NameEndingInQuestionMarkShowsHelp", {"SF", "NAME?"}, help(), kDone},
    {"HelpAfterAnyBeginningShowsHelp", {"XF", "HELP"}, help(), kDone},
    {"TrailingBlankAfterSlashQuestionMarkShowsUsage", {"/? "}, usage(), kRefused},
    {"EmptyArgumentAfterSlashQuestionMarkShowsUsage", {"/?", ""}, usage(), kRefused},
    {"FormAloneShowsUsage", {"LF"}, usage(), kRefused},
    {"UnknownFormShowsUsage", {"XF", "NAME"}, usage(), kRefused},
    {"FormWithoutBlankShowsUsage", {"LFWELCOME"}, usage(), kRefused},
    {"TabAfterFormShowsUsage", {"LF\tWELCOME"}, usage(), kRefused},
    {"LeadingTabIsNotSkipped", {"\tLF", "WELCOME"}, usage(), kRefused},
    {"DotInNameGivesExtensionMessage",
     {"SF", "MAIN.ANS"},
     screen::commandLineMessage(screen::kExtensionMessage),
     kRefused},
    {"DotTestComesBeforeLengthTest",
     {"LF", "..\\X"},
     screen::commandLineMessage(screen::kExtensionMessage),
     kRefused},
    {"DotInLongNameGivesExtensionMessage",
     {"LF", "ABCDEFGHIJ.ANS"},
     screen::commandLineMessage(screen::kExtensionMessage),
     kRefused},
    {"NineCharacterNameGivesPathMessage",
     {"LF", "ABCDEFGHI"},
     screen::commandLineMessage(screen::kPathMessage),
     kRefused},
    {"SecondBlankAfterFormCountsInName",
     {"LF", " ABCDEFGH"},
     screen::commandLineMessage(screen::kPathMessage),
     kRefused},
    {"LongestTailEndingInHelpShowsHelp",
     {tailOfLength(126, "HELP")},
     help(),
     kDone,
     not_on_windows::kTailLength},
    {"TailIsCutAfter126Characters",
     {tailOfLength(127, "HELP")},
     usage(),
     kRefused,
     not_on_windows::kTailLength},
};

// TestWithParam supplies GetParam, and ProgramTest supplies the run that starts the program.
class CommandLineScreen : public ::testing::TestWithParam<ScreenCase>, public ProgramTest {};

TEST_P(CommandLineScreen, ShowsExactlyItsTextAndTouchesNoFile) {
  const ScreenCase &testCase = GetParam();
  // GTEST_SKIP returns from the test body, so the program isn't started at all for a skipped case.
  if (skippedOnWindows(testCase.notOnWindows)) {
    GTEST_SKIP() << testCase.notOnWindows;
  }
  // The qualification with this is needed: the new variable is already in scope in its own
  // initializer and would hide the member function of the same name.
  const ProgramRun run = this->run(testCase.arguments);
  EXPECT_TRUE(endedWith(run, testCase.expectedStatus));
  EXPECT_TRUE(sameBytes(testCase.expectedOutput, run.standardOutput));
  // The test puts no file in place beforehand, so an entry found here would have come from the
  // run.
  EXPECT_TRUE(entries().empty());
}

INSTANTIATE_TEST_SUITE_P(e2e, CommandLineScreen, ::testing::ValuesIn(kScreenCases),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Tails that start a conversion: which form and which names they give.

struct ConvertingTailCase {
  const char *rule;
  std::vector<std::string> arguments;
  // The names on disk are kept apart from the shown ones because they can differ: for the tail "LF
  // WELCOME " the screen says "WELCOME .ANS" while the file is WELCOME.ANS.
  const char *sourceOnDisk;
  const char *shownSource;
  const char *shownDestination;
  const char *destinationOnDisk;
  MacroForm form;
};

// The expected names are spelled out in full in each row rather than derived from the arguments,
// so the test doesn't repeat the program's own naming rules. In the last row the tail stops at the
// carriage return, which leaves WELCOME as the name and drops JUNK.
const ConvertingTailCase kConvertingTails[] = {
    {"LongForm",
     {"LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Long},
    {"ShortForm",
     {"SF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Short},
    {"LowerCaseTailIsUpperCased",
     {"lf", "welcome"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Long},
    {"OneArgumentHoldingTheWholeTail",
     {"sf welcome"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Short},
    {"EightCharacterNameIsAccepted",
     {"LF", "ABCDEFGH"},
     "ABCDEFGH.ANS",
     "ABCDEFGH.ANS",
     "ABCDEFGH.CVT",
     "ABCDEFGH.CVT",
     MacroForm::Long},
    {"LeadingBlanksAreSkipped",
     {"  LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Long},
    // The blank stays in the names; DOS pads a name part with blanks, so
    // the files are the ones without it.
    {"TrailingBlankStaysInTheNames",
     {"LF", "WELCOME "},
     "WELCOME.ANS",
     "WELCOME .ANS",
     "WELCOME .CVT",
     "WELCOME.CVT",
     MacroForm::Long},
    {"CarriageReturnEndsTheTail",
     {"SF", "WELCOME\rJUNK"},
     "WELCOME.ANS",
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.CVT",
     MacroForm::Short},
};

// Ctrl-F B has different macros in the two forms, so the destination shows
// which form was chosen.
constexpr std::string_view kFormRevealingSource = "City: \x06"
                                                  "B\r\n";

// Only the macro depends on the form; the text before the code and the line end are the same in
// both results.
std::string formRevealingDestination(MacroForm form) {
  return form == MacroForm::Long ? "City: @CITY@\r\n" : "City: @MLB@\r\n";
}

class ConvertingTail : public ::testing::TestWithParam<ConvertingTailCase>, public ProgramTest {};

TEST_P(ConvertingTail, SelectsFormAndNames) {
  const ConvertingTailCase &testCase = GetParam();
  put(testCase.sourceOnDisk, kFormRevealingSource);
  const ProgramRun run = this->run(testCase.arguments);
  EXPECT_TRUE(endedWith(run, kDone));
  // The screen is compared with the shown names, while the checks below look up files by their
  // names on disk.
  EXPECT_TRUE(sameBytes(screen::conversionDone(testCase.shownSource, testCase.shownDestination),
                        run.standardOutput));
  // Comparing whole vectors also fails on a leftover third file, and it expects the source before
  // the destination.
  EXPECT_EQ(entries(),
            (std::vector<std::string>{testCase.sourceOnDisk, testCase.destinationOnDisk}));
  EXPECT_TRUE(
      sameBytes(formRevealingDestination(testCase.form), contents(testCase.destinationOnDisk)));
  // A conversion must leave its source byte for byte as it was.
  EXPECT_TRUE(sameBytes(kFormRevealingSource, contents(testCase.sourceOnDisk)));
}

INSTANTIATE_TEST_SUITE_P(e2e, ConvertingTail, ::testing::ValuesIn(kConvertingTails),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- The road of one file, in both forms.

class RoadOfOneFile : public ::testing::TestWithParam<MacroForm>, public ProgramTest {};

// Splits at CR LF pairs only; a lone CR or LF stays inside its line.
std::vector<std::string> screenLines(std::string_view output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = output.find("\r\n"); end != std::string_view::npos;
       end = output.find("\r\n", start)) {
    lines.emplace_back(output.substr(start, end - start));
    start = end + 2;
  }
  // What follows the last CR LF is kept even when empty, so "a\r\nb\r\n" gives three lines: a, b
  // and an empty one.
  lines.emplace_back(output.substr(start));
  return lines;
}

TEST_P(RoadOfOneFile, ColouredHelloWithNameCodeBecomesNameMacro) {
  // The literal is split because A is a hexadecimal digit: written together, it would be read as
  // part of the \x06 escape.
  const std::string source = "\x1b[1;33mHello \x06"
                             "A";
  put("WELCOME.ANS", source);
  const ProgramRun run = this->run({formArgument(GetParam()), "WELCOME"});
  // Stops here on failure, since the checks below need a finished conversion and its destination
  // file.
  ASSERT_TRUE(endedWith(run, kDone));
  // The source has no line end, yet the destination gets CR LF after its only line.
  EXPECT_TRUE(sameBytes("\x1b[1;33mHello @NAME@\r\n", contents("WELCOME.CVT")));
  EXPECT_TRUE(sameBytes(source, contents("WELCOME.ANS")));
  EXPECT_TRUE(sameBytes(screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), run.standardOutput));
  // The command line's two empty lines come before the run clears the
  // screen; after the clear the names stand on the fourth line.
  const std::vector<std::string> lines = screenLines(run.standardOutput);
  // Guards the indexes 5 and 7 used below. Nine pieces also mean at least eight CR LF pairs, so
  // the line at index 7 is itself ended.
  ASSERT_GE(lines.size(), 9U);
  EXPECT_EQ(lines[2 + 3], "TAGSHIFT actually converting WELCOME.ANS to WELCOME.CVT");
  EXPECT_EQ(lines[2 + 5], "Done!");
}

// Both forms share one expected result here, as the name code turns into @NAME@ in either. The
// form's command line word doubles as the test name.
INSTANTIATE_TEST_SUITE_P(e2e, RoadOfOneFile, ::testing::Values(MacroForm::Long, MacroForm::Short),
                         [](const auto &info) { return formArgument(info.param); });

} // namespace
} // namespace tagshift::e2e
