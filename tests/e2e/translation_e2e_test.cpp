// Control codes through the whole program: the macros they become in each
// form, and the codes the table lacks, which stop the run.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;

using namespace std::string_literals;

// Runs the program on small .ANS files and compares the resulting .CVT file and the screen output
// byte for byte. A two-byte code is a control byte followed by a selector character. One table
// pairs codes with their expected macros and is expanded so that each row runs in both the long
// and the short form. The other table holds sources whose code cannot be converted, with the
// output that must survive the failed run. Both parameterized tests write the source with put,
// call run, then check the ending, the screen and the files.
constexpr char kCtrlF = '\x06';
constexpr char kCtrlK = '\x0b';

// The braces build a string from a list of two characters, so code(kCtrlF, 'A') is the bytes 06
// 41.
std::string code(char codeByte, char selector) {
  return {codeByte, selector};
}

struct MacroCase {
  const char *rule;
  std::string codes;
  const char *longForm;
  const char *shortForm;
};

// Each rule becomes part of a test name, so it must be unique and use only letters, digits or
// underscores.
const MacroCase kMacros[] = {
    {"NameThenCitySideBySide", code(kCtrlF, 'A') + code(kCtrlF, 'B'), "@NAME@@CITY@",
     "@NAME@@MLB@"},
    {"CtrlKYIsRatioLimit", code(kCtrlK, 'Y'), "@LIMIT_RATIOK@", "@ETVP@"},
    {"CtrlKZIsLastOfTheLetters", code(kCtrlK, 'Z'), "@LIMIT_RATIO@", "@BECG@"},
    {"CodeWithoutCounterpartIsTwoHyphens", code(kCtrlF, 'H'), "--", "--"},
    {"CtrlFZ", code(kCtrlF, 'Z'), "@CLSSCR@", "@DQWI@"},
    {"CtrlFDigit", code(kCtrlF, '0'), "@SYSOPCMNT@", "@HSQ@"},
    {"CtrlFDoubleQuote", code(kCtrlF, '"'), "@TYPE_READMSG_DESC@", "@BJF@"},
    {"CtrlFSlash", code(kCtrlF, '/'), "@HOTKEYS@", "@EDAD@"},
    {"CtrlKDigit", code(kCtrlK, '9'), "@MAREA_MAX@", "@BADX@"},
    {"CtrlKDot", code(kCtrlK, '.'), "@NODENUMBER@", "@EJUA@"},
    {"CtrlKHyphen", code(kCtrlK, '-'), "@TAGFILES_COUNT@", "@AGXF@"},
    {"CtrlKQuestionMark", code(kCtrlK, '?'), "@TAGFILES_SIZE@", "@OSSM@"},
    // Reading drops the NUL, so the code byte meets its selector.
    {"NulBetweenCodeByteAndSelectorIsDropped", "\x06\0A"s, "@NAME@", "@NAME@"},
    // The at-signs and letters a macro brings in are not scanned again.
    {"MacroNextToAtSignsIsNotRescanned", "@" + code(kCtrlF, 'D') + "@", "@@DATA@@", "@@DATA@@"},
};

struct MacroRun {
  MacroCase macro;
  MacroForm form;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failure messages.
void PrintTo(const MacroRun &run, std::ostream *out) {
  *out << run.macro.rule << " in " << formArgument(run.form);
}

class Macros : public ::testing::TestWithParam<MacroRun>, public ProgramTest {};

TEST_P(Macros, CodeBecomesTheMacroOfTheChosenForm) {
  const MacroRun &testCase = GetParam();
  const std::string macro =
      testCase.form == MacroForm::Long ? testCase.macro.longForm : testCase.macro.shortForm;
  // The colour sequence, angle brackets and line end surround the codes, so a byte lost or added
  // next to the macro shows up in the comparison.
  const std::string source = "\x1b[32m<" + testCase.macro.codes + ">\r\n";
  put("CODES.ANS", source);
  // The local variable run hides the inherited method of the same name, hence this->.
  const ProgramRun run = this->run({formArgument(testCase.form), "CODES"});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("CODES.ANS", "CODES.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes("\x1b[32m<" + macro + ">\r\n", contents("CODES.CVT")));
}

// Puts the long form directly before the short one, so the first row yields @NAME@@CITY@ and then
// @NAME@@MLB@.
std::vector<MacroRun> macroRuns() {
  std::vector<MacroRun> runs;
  for (const MacroCase &macro : kMacros) {
    runs.push_back({macro, MacroForm::Long});
    runs.push_back({macro, MacroForm::Short});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(e2e, Macros, ::testing::ValuesIn(macroRuns()), [](const auto &info) {
  return std::string(info.param.macro.rule) + "_" + formArgument(info.param.form);
});

// ---- Codes the table lacks: the message, the lines before kept, exit 2.

struct MissingCodeCase {
  const char *rule;
  std::string source;
  std::string keptLines;
};

// The literal is split because a hex escape takes in every hex digit that follows, and the A would
// otherwise become part of \x06.
const std::string kLinesBefore = "\x1b[0mkept \x06"
                                 "A\r\n\r\n";
const std::string kLinesBeforeConverted = "\x1b[0mkept @NAME@\r\n\r\n";

// The line with the missing code is lost whole: in CtrlKW neither the x before the code nor the
// later line reaches keptLines. In the buffer case, 2000 hyphens with their line end and the
// converted @NAME@ line make 2010 bytes to keep.
const MissingCodeCase kMissingCodes[] = {
    {"CtrlKW", kLinesBefore + "x" + code(kCtrlK, 'W') + "\r\nafter\r\n", kLinesBeforeConverted},
    {"CtrlKX", kLinesBefore + "x" + code(kCtrlK, 'X') + "\r\nafter\r\n", kLinesBeforeConverted},
    {"CtrlKDollar", kLinesBefore + code(kCtrlK, '$') + "\r\n", kLinesBeforeConverted},
    {"CtrlFDot", kLinesBefore + code(kCtrlF, '.') + "\r\n", kLinesBeforeConverted},
    {"LowerCaseSelectorIsNotFolded", kLinesBefore + code(kCtrlF, 'a') + "\r\n",
     kLinesBeforeConverted},
    {"CtrlFThenCtrlKIsOnePairThatIsMissing", kLinesBefore + code(kCtrlF, kCtrlK) + "A\r\n",
     kLinesBeforeConverted},
    {"CodeByteLastOnItsLineDoesNotPairWithTheNextLine", kLinesBefore + "x\x0b\r\n" + "A\r\n",
     kLinesBeforeConverted},
    {"CodeByteLastBeforeTheEndOfText", kLinesBefore + "x\x06", kLinesBeforeConverted},
    {"CodeByteLastBeforeCtrlZ",
     "x\x06\x1a"
     "A",
     ""},
    // The lines before stay in the destination even when they fill more
    // than one write buffer.
    {"LinesBeforeBeyondOneBuffer",
     std::string(2000, '-') + "\r\n" + code(kCtrlF, 'A') + "\r\n" + code(kCtrlF, '-') + "\r\n",
     std::string(2000, '-') + "\r\n@NAME@\r\n"},
};

class MissingCodes : public ::testing::TestWithParam<MissingCodeCase>, public ProgramTest {};

TEST_P(MissingCodes, StopTheRunAndKeepTheLinesBefore) {
  const MissingCodeCase &testCase = GetParam();
  put("WELCOME.ANS", testCase.source);
  const ProgramRun run = this->run({"LF", "WELCOME"});
  EXPECT_TRUE(endedWith(run, kTranslationFailed));
  EXPECT_TRUE(
      sameBytes(screen::translationError("WELCOME.ANS", "WELCOME.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(testCase.keptLines, contents("WELCOME.CVT")));
  // A failed run must leave the source file unchanged.
  EXPECT_TRUE(sameBytes(testCase.source, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, MissingCodes, ::testing::ValuesIn(kMissingCodes),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
