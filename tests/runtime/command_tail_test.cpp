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
  EXPECT_EQ(tailOf({"lf", "m\xc3\xbcll"}), "lf m\x81ll"); // "müll" is four characters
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
            "b"); // not UTF-8
  EXPECT_EQ(tailOf({"\xc3"}), "\x1a");         // cut short
  EXPECT_EQ(tailOf({"\xc0\x80"}), "\x1a\x1a"); // overlong NUL
}

TEST(CommandTail, HoldsAtMost126Characters) {
  const std::string argument(200, 'x');
  EXPECT_EQ(tailOf({"LF", argument.c_str()}), "LF " + std::string(123, 'x'));
}

} // namespace
} // namespace tagshift::runtime
