#include "convert/translate.h"

#include "runtime/run_time_error.h"
#include "runtime/text.h"
#include "translated.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::convert {
namespace {

using runtime::ErrorNumber;
using runtime::RunTimeError;

struct TranslationCase {
  const char *rule;
  std::string line;
  std::string longForm;
  std::string shortForm;
};

const TranslationCase kCases[] = {
    {"an empty line comes back empty", "", "", ""},
    {"a line without codes comes back unchanged, escapes included",
     "\x1b[1;33m\xdb\xb0 Hello\t\f\x1b[0m", "\x1b[1;33m\xdb\xb0 Hello\t\f\x1b[0m",
     "\x1b[1;33m\xdb\xb0 Hello\t\f\x1b[0m"},
    {"the colour sequence, Hello, a blank and Ctrl-F A",
     "\x1b[31mHello \x06"
     "A",
     "\x1b[31mHello @NAME@", "\x1b[31mHello @NAME@"},
    {"codes right after each other",
     "\x06"
     "A\x06"
     "B",
     "@NAME@@CITY@", "@NAME@@MLB@"},
    {"a code with no counterpart becomes two hyphens", "<\x06H>", "<-->", "<-->"},
    {"Ctrl-K Y", "\x0bY", "@LIMIT_RATIOK@", "@ETVP@"},
    {"the selector is taken whatever follows, at-signs are not rescanned",
     "\x06"
     "A@\x0b-@",
     "@NAME@@@TAGFILES_COUNT@@", "@NAME@@@AGXF@@"},
    {"bytes 128 to 255 and other control bytes pass", "\x80\xff\x01\x1a\x0d\x0a",
     "\x80\xff\x01\x1a\x0d\x0a", "\x80\xff\x01\x1a\x0d\x0a"},
    {"a NUL would pass too", std::string("a\0b", 3), std::string("a\0b", 3),
     std::string("a\0b", 3)},
};

TEST(TranslateLine, ReplacesEachCodeAndKeepsEveryOtherByte) {
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(translated(c.line, MacroForm::Long), c.longForm);
    EXPECT_EQ(translated(c.line, MacroForm::Short), c.shortForm);
  }
}

TEST(TranslateLine, CodesTheTableLacksFail) {
  const char *const failing[] = {
      "\x0bW", // no entry for Ctrl-K W
      "\x0bX", // nor Ctrl-K X
      "\x06"
      "a", // selectors are compared as bytes: no case folding
      "\x06\x0b"
      "A",         // the Ctrl-K is the selector of the Ctrl-F
      "text \x0b", // a code byte at the end of the line
      "\x06",      // a code byte alone
      "\x06.",     // Ctrl-F has no entry for the dot
      "\x0b$",     // Ctrl-K has none for the dollar
      "\x06"
      "A ok \x06?", // fails even after a good code
  };
  for (const char *line : failing) {
    SCOPED_TRACE(testing::PrintToString(std::string(line)));
    EXPECT_THROW(translated(line, MacroForm::Long), TranslationError);
    EXPECT_THROW(translated(line, MacroForm::Short), TranslationError);
  }
}

// Ordinary bytes, escapes and line art among them, none a code byte.
std::string plainBytes(std::size_t length) {
  static constexpr std::string_view kPlain = "\x1b[1;33m\xdb\xb0 Hi\x07\x0a\x0c\x86\x8b\xff";
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    bytes += kPlain[i % kPlain.size()];
  }
  return bytes;
}

TEST(TranslateLine, CodesAtEveryPlaceOfTheBlocksAndOfTheLineEnd) {
  // Ctrl-K ? is the longest long form but two, Ctrl-F H the shortest.
  for (std::size_t length = 2; length <= 72; ++length) {
    for (std::size_t first = 0; first + 2 <= length; ++first) {
      // A second code right after the first, further on, or none.
      for (const std::size_t gap : {std::size_t{0}, std::size_t{5}, length}) {
        const std::size_t second = first + 2 + gap;
        std::string line = plainBytes(length);
        std::string expected = line.substr(0, first) + "@TAGFILES_SIZE@";
        line.replace(first, 2, "\x0b?");
        if (second + 2 <= length) {
          line.replace(second, 2, "\x06H");
          expected += line.substr(first + 2, gap) + "--" + line.substr(second + 2);
        } else {
          expected += line.substr(first + 2);
        }
        ASSERT_EQ(translated(line, MacroForm::Long), expected)
            << "length " << length << ", codes at " << first << " and " << second;
      }
    }
  }
}

TEST(TranslateLine, ACodeByteEndingALineOfAnyLengthFails) {
  for (std::size_t length = 1; length <= 72; ++length) {
    const std::string line = plainBytes(length - 1) + '\x06';
    EXPECT_THROW(translated(line, MacroForm::Short), TranslationError) << length;
  }
}

ErrorNumber errorOf(std::string_view line, MacroForm form) {
  try {
    translated(line, form);
  } catch (const RunTimeError &error) {
    return error.number();
  }
  return ErrorNumber{};
}

TEST(TranslateLine, ResultMayReachButNotPassTheLongestString) {
  // "@TYPE_READMSG_DESC@" is 19 bytes in place of 2.
  const std::string code = "\x06\"";
  const std::size_t codes = runtime::kMaxTextLength / 19;        // 1724 codes, 32,756 bytes
  const std::size_t fill = runtime::kMaxTextLength - codes * 19; // 11 plain bytes
  const std::string fits = std::string(fill, '.') + [&] {
    std::string all;
    for (std::size_t i = 0; i < codes; ++i) {
      all += code;
    }
    return all;
  }();
  EXPECT_EQ(translated(fits, MacroForm::Long).size(), runtime::kMaxTextLength);
  EXPECT_EQ(errorOf("." + fits, MacroForm::Long), ErrorNumber::IllegalFunctionCall);
  // The short form of the same line is far shorter and passes.
  EXPECT_EQ(translated("." + fits, MacroForm::Short).size(), 12 + codes * 5);
}

TEST(TranslateLine, ARunOfPlainBytesMayReachButNotPassTheLongestString) {
  const std::string longest = plainBytes(runtime::kMaxTextLength);
  EXPECT_EQ(translated(longest, MacroForm::Long), longest);
  EXPECT_EQ(errorOf(longest + ".", MacroForm::Long), ErrorNumber::IllegalFunctionCall);
  // A run that begins after the result has grown, and ends it.
  std::string grown;
  for (std::size_t i = 0; i < 100; ++i) {
    grown += "\x0b?"; // 15 bytes each
  }
  const std::string run = plainBytes(runtime::kMaxTextLength - 1500);
  EXPECT_EQ(translated(grown + run, MacroForm::Long).size(), runtime::kMaxTextLength);
  EXPECT_EQ(errorOf(grown + run + ".", MacroForm::Long), ErrorNumber::IllegalFunctionCall);
  // A code whose macro would pass the limit, after a run that reaches it.
  EXPECT_EQ(errorOf(grown + run + "\x06H", MacroForm::Long), ErrorNumber::IllegalFunctionCall);
}

} // namespace
} // namespace tagshift::convert
