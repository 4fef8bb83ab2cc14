#include "runtime/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace tagshift::runtime {
namespace {

std::string tailOf(std::vector<const char *> arguments) {
  return commandTailFromArguments(arguments);
}

TEST(CommandTail, JoinsArgumentsWithSingleBlanks) {
  EXPECT_EQ(tailOf({}), "");
  EXPECT_EQ(tailOf({"LF", "WELCOME"}), "LF WELCOME");
  EXPECT_EQ(tailOf({"LF", "", "X"}), "LF  X");
  EXPECT_EQ(tailOf({"LF WELCOME "}), "LF WELCOME ");
}

TEST(CommandTail, DecodesUtf8IntoCodePage437) {
  EXPECT_EQ(tailOf({"lf", "m\xc3\xbcll"}), "lf m\x81ll");      // "müll" is four characters
  EXPECT_EQ(tailOf({"\xe2\x95\x94\xe2\x96\x88"}), "\xc9\xdb"); // line art
}

TEST(CommandTail, CharactersTheCodePageLacksBecomeAByteNoNameMayHold) {
  EXPECT_EQ(tailOf({"a\xe2\x82\xac"
                    "b"}),
            "a\x1a"
            "b"); // the euro sign
  EXPECT_EQ(tailOf({"a\xff"
                    "b"}),
            "a\x1a"
            "b");                              // not UTF-8
  EXPECT_EQ(tailOf({"\xc3"}), "\x1a");         // cut short
  EXPECT_EQ(tailOf({"\xc0\x80"}), "\x1a\x1a"); // overlong NUL
}

// The four bytes led by F4 reach the last code point there is, U+10FFFF:
// one character the code page lacks. One step past it they are no UTF-8.
TEST(CommandTail, TheLastCodePointIsOneCharacter) {
  EXPECT_EQ(tailOf({"a\xf4\x8f\xbf\xbf"
                    "b"}),
            "a\x1a"
            "b");
  EXPECT_EQ(tailOf({"\xf4\x90\x80\x80"}), "\x1a\x1a\x1a\x1a");
}

TEST(CommandTail, HoldsAtMost126Characters) {
  const std::string argument(200, 'x');
  EXPECT_EQ(tailOf({"LF", argument.c_str()}), "LF " + std::string(123, 'x'));
}

// Windows hands over the command line as typed, the program's own name
// first: what follows the name is the tail, the blank before it included.
TEST(CommandTailFromCommandLine, IsWhatFollowsTheProgramsName) {
  struct Case {
    std::u16string commandLine;
    std::string tail;
  } const cases[] = {
      {u"tagshift", ""},
      {u"tagshift LF WELCOME", " LF WELCOME"},
      {u"tagshift   lf  x ", "   lf  x "},                  // blanks as typed
      {u"tagshift\tLF X", "\tLF X"},                        // a tab ends the name too
      {u"\"C:\\Board Tools\\tagshift.exe\" LF X", " LF X"}, // quotes hold the blank
      {u"C:\\Tools\\\"my tools\"\\tagshift LF X", " LF X"},
      {u"tagshift LF \"A B\"", " LF \"A B\""}, // no quote processing in the tail
      {u"tagshift \"\"", " \"\""},
      {u"\"tagshift LF X", ""}, // an open quote takes the rest
  };
  for (const Case &c : cases) {
    EXPECT_EQ(commandTailFromCommandLine(c.commandLine), c.tail);
  }
}

TEST(CommandTailFromCommandLine, DecodesUtf16AsTheArgumentsAreDecoded) {
  EXPECT_EQ(commandTailFromCommandLine(u"t lf m\u00fcll"), " lf m\x81ll");
  EXPECT_EQ(commandTailFromCommandLine(u"t \u2554\u2588"), " \xc9\xdb");
  EXPECT_EQ(commandTailFromCommandLine(u"t a\u20acb"), " a\x1a"
                                                       "b");       // the euro sign
  EXPECT_EQ(commandTailFromCommandLine(u"t \U0001F600"), " \x1a"); // one character, two units
  EXPECT_EQ(commandTailFromCommandLine(u"t \xd800x"), " \x1ax");   // a lone surrogate
  const std::u16string longLine = u"t LF " + std::u16string(200, u'x');
  EXPECT_EQ(commandTailFromCommandLine(longLine), " LF " + std::string(122, 'x'));
}

// The arguments of a program with today's command line, split as
// CommandLineToArgvW splits them; the cases are those of its documented
// rules and of the quirks that programs starting others rely on.
TEST(ArgumentsFromCommandLine, SplitByWindowsRulesForQuotesAndBackslashes) {
  struct Case {
    std::u16string commandLine;
    std::vector<std::u16string> arguments;
  } const cases[] = {
      {u"batch", {u"batch"}},
      {u"batch a b", {u"batch", u"a", u"b"}},
      {u"batch  a\t\tb ", {u"batch", u"a", u"b"}}, // runs of blanks and tabs
      {u"batch\ta", {u"batch", u"a"}},
      {u"batch \"a b\" c", {u"batch", u"a b", u"c"}},
      {u"batch a\"b c\"d", {u"batch", u"ab cd"}}, // quotes within an argument
      {u"batch \"\"", {u"batch", u""}},           // an empty argument
      {u"batch \"\" \"\"", {u"batch", u"", u""}},
      {u"batch \"a\tb\"", {u"batch", u"a\tb"}},
      {u"batch \"open to the end", {u"batch", u"open to the end"}},
      // Backslashes are themselves unless a quote follows them.
      {u"batch C:\\Board\\ X\\\\", {u"batch", u"C:\\Board\\", u"X\\\\"}},
      {u"batch \"C:\\Board Files\\\\\" x", {u"batch", u"C:\\Board Files\\", u"x"}},
      // 2n backslashes and a quote: n backslashes, the quote opens or closes.
      {u"batch a\\\\\"b c\"", {u"batch", u"a\\b c"}},
      {u"batch a\\\\\\\\\"b\"", {u"batch", u"a\\\\b"}},
      // 2n+1: n backslashes and a literal quote.
      {u"batch a\\\"b", {u"batch", u"a\"b"}},
      {u"batch a\\\\\\\"b c", {u"batch", u"a\\\"b", u"c"}},
      {u"batch \"a\\\" b\"", {u"batch", u"a\" b"}},
      // Two quotes inside a quoted part: a literal quote, and the part ends.
      {u"batch \"a\"\"b c\"", {u"batch", u"a\"b", u"c"}},
      // Three: a literal quote, and the part goes on.
      {u"batch \"a\"\"\"b c\"", {u"batch", u"a\"b c"}},
      {u"batch \"\"\"", {u"batch", u"\""}},
      {u"batch a\"\"b", {u"batch", u"ab"}}, // two outside: open and close
      // The program's name takes no rule but its quotes.
      {u"\"C:\\Board Tools\\batch.exe\" a", {u"C:\\Board Tools\\batch.exe", u"a"}},
      {u"C:\\Tools\\\\batch.exe a", {u"C:\\Tools\\\\batch.exe", u"a"}},
      {u"\"C:\\x\\\"a b", {u"C:\\x\\", u"a", u"b"}},     // a backslash does not escape there
      {u"\"batch.exe\"a b", {u"batch.exe", u"a", u"b"}}, // what follows its quote begins one
      {u"\"batch open", {u"batch open"}},
      {u"", {u""}},
      // Other characters are units as they come, a surrogate alone too.
      {u"batch \u65e5\u672c \xd83d\xde00 \xdc00",
       {u"batch", u"\u65e5\u672c", u"\xd83d\xde00", u"\xdc00"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(argumentsFromCommandLine(c.commandLine), c.arguments)
        << std::string(c.commandLine.begin(), c.commandLine.end());
  }
}

} // namespace
} // namespace tagshift::runtime
