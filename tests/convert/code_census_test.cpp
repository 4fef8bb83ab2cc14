// What the batch program's report learns of a text: where a code the table
// lacks stands, the census of --check, the Avatar byte before a code, the
// SAUCE record.
#include "convert/code_census.h"
#include "convert/sauce_record.h"
#include "convert/text_conversion.h"
#include "convert/translate.h"
#include "translated.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tagshift::convert {
namespace {

struct MissingPlace {
  std::size_t offset;
  char codeByte;
  bool hasSelector;
  char selector;
  bool operator==(const MissingPlace &) const = default;
};

std::optional<MissingPlace> translationFailureOf(std::string_view line) {
  try {
    translated(line, MacroForm::Long);
  } catch (const TranslationError &error) {
    return MissingPlace{error.offset(), error.codeByte(), error.hasSelector(), error.selector()};
  }
  return std::nullopt;
}

TEST(TranslationError, TellsWhereTheCodeStandsAndWhatItIs) {
  const std::string longPrefix(700, 'x');
  const struct {
    std::string line;
    std::optional<MissingPlace> failure;
  } cases[] = {
      {"\x0bk", MissingPlace{0, kCtrlK, true, 'k'}},
      {"\x06"
       "A ok \x06?",
       MissingPlace{6, kCtrlF, true, '?'}},
      {"text \x0b", MissingPlace{5, kCtrlK, false, 0}},
      {"\x06\x01", MissingPlace{0, kCtrlF, true, '\x01'}},
      {longPrefix + "\x0b\xff", MissingPlace{700, kCtrlK, true, '\xff'}},
      {"\x06"
       "A\x0b"
       "A",
       std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line.substr(0, 40)));
    EXPECT_EQ(translationFailureOf(c.line), c.failure);
  }
}

CodeCensus censusOf(const std::vector<std::string> &lines) {
  CodeCensus census;
  std::uint64_t number = 0;
  for (const std::string &line : lines) {
    census.addLine(line, ++number);
  }
  return census;
}

std::uint64_t timesOf(const CodeCensus &census, char codeByte, char selector) {
  return census.timesByEntry()[*entryOfCode(codeByte, selector)];
}

TEST(CodeCensus, CountsEachCodeForTheEntryThatTranslatesIt) {
  const CodeCensus census = censusOf({"\x06"
                                      "A hello \x06"
                                      "A",
                                      "\x0b"
                                      "A\x06"
                                      "H",
                                      "", "plain"});
  EXPECT_EQ(timesOf(census, kCtrlF, 'A'), 2);
  EXPECT_EQ(timesOf(census, kCtrlK, 'A'), 1);
  EXPECT_EQ(timesOf(census, kCtrlF, 'H'), 1);
  EXPECT_EQ(timesOf(census, kCtrlF, 'B'), 0);
  EXPECT_FALSE(census.firstMissing());
}

TEST(CodeCensus, FindsTheFirstCodeTheTableLacksAndGoesOnCounting) {
  const struct {
    const char *rule;
    std::vector<std::string> lines;
    std::optional<MissingCode> missing;
  } cases[] = {
      {"none",
       {"\x06"
        "A"},
       std::nullopt},
      {"a selector the table lacks",
       {"ok", "ab\x0bk\x0bW"},
       MissingCode{{2, 3}, kCtrlK, true, 'k'}},
      {"a code byte at the end of the line",
       {"\x06"
        "A\x06"},
       MissingCode{{1, 3}, kCtrlF, false, 0}},
      {"the Ctrl-K is the Ctrl-F's selector",
       {"\x06\x0b"
        "A"},
       MissingCode{{1, 1}, kCtrlF, true, kCtrlK}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(censusOf(c.lines).firstMissing(), c.missing);
  }
  // The code after a missing one is counted still.
  EXPECT_EQ(timesOf(censusOf({"\x0bk\x06"
                              "A"}),
                    kCtrlF, 'A'),
            1);
}

TEST(CodeCensus, FindsAnAvatarByteRightBeforeACodeAndCountsLineFeeds) {
  const CodeCensus census = censusOf({"\x16 \x06"
                                      "A",
                                      "a\nb\n",
                                      "x\x16\x0b"
                                      "A\x16\x06"
                                      "A"});
  ASSERT_TRUE(census.avatarBeforeCode());
  EXPECT_EQ(*census.avatarBeforeCode(), (TextPlace{3, 3}));
  EXPECT_EQ(census.lineFeedsInLines(), 2);
  EXPECT_EQ(avatarByteBeforeCode("\x16"), std::nullopt);
  EXPECT_EQ(avatarByteBeforeCode("\x16\x16\x06"
                                 "A"),
            3);
}

std::string sauceRecord(std::string_view title, std::string_view author) {
  std::string record = "SAUCE00";
  record += std::string(title) + std::string(35 - title.size(), ' ');
  record += std::string(author) + std::string(20 - author.size(), ' ');
  record += std::string(128 - record.size(), '\0');
  return record;
}

TEST(SauceRecord, TakesTitleAndAuthorWithoutTheirPadding) {
  EXPECT_EQ(parseSauceRecord(sauceRecord("Main menu", "Sysop")),
            (SauceRecord{"Main menu", "Sysop"}));
  EXPECT_EQ(parseSauceRecord(sauceRecord("", "")), (SauceRecord{"", ""}));
  const std::string full(35, 'T');
  EXPECT_EQ(parseSauceRecord(sauceRecord(full, "A")), (SauceRecord{full, "A"}));
  std::string padded = sauceRecord("", "");
  padded.replace(7, 4, std::string("Art\0", 4));
  EXPECT_EQ(parseSauceRecord(padded), (SauceRecord{"Art", ""}));
}

TEST(SauceRecord, RefusesWhatIsNoRecord) {
  EXPECT_FALSE(parseSauceRecord(sauceRecord("x", "y").substr(1)));
  EXPECT_FALSE(parseSauceRecord("SAUCE01" + sauceRecord("x", "y").substr(7)));
  EXPECT_FALSE(parseSauceRecord(std::string(128, ' ')));
}

} // namespace
} // namespace tagshift::convert
