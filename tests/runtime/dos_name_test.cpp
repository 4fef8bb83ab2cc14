#include "runtime/dos_name.h"

#include "error_of.h"
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tagshift::runtime {
namespace {

int parseError(std::string_view name) {
  return test::errorOf([name] { parseDosName(name); });
}

TEST(ParseDosName, RefusesWhatDosRefuses) {
  struct Case {
    std::string name;
    int error; // 0: accepted
  } const cases[] = {
      {"WELCOME.ANS", 0},
      {"welcome.ans", 0},
      {"C:WELCOME.ANS", 0},
      {"c:\\TMP\\WELCOME.ANS", 0},
      {"/TMP/X.ANS", 0},
      {"M\x81LL.ANS", 0}, // code page letters are fine
      {"A B.ANS", 0},     // so is a blank inside
      {".ANS", 64},       // no name before the dot
      {" .ANS", 64},      // blanks are padding, so no name either
      {"A\\.ANS", 64},
      {"A.B.ANS", 64},   // a second dot in one component
      {"X\x1a.ANS", 64}, // a byte below 32
      {"X\t.ANS", 64},
      {"X*.ANS", 64},
      {"X?.ANS", 64},
      {"X\".ANS", 64},
      {"X+.ANS", 64},
      {"X,.ANS", 64},
      {"X;.ANS", 64},
      {"X<.ANS", 64},
      {"X=.ANS", 64},
      {"X>.ANS", 64},
      {"X[.ANS", 64},
      {"X].ANS", 64},
      {"X|.ANS", 64},
      {"XY:.ANS", 64}, // a colon only after a drive letter
      {"1:X.ANS", 64},
      {"C:\\..\\X.ANS", 64}, // climbs above the root
      {"\\A\\..\\..\\X.ANS", 64},
      {"A\\\\X.ANS", 64}, // an empty component
      {"..\\X.ANS", 0},   // climbing out of the current directory is the host's to judge
      {"\\" + std::string(122, 'A') + ".ANS", 0},  // C:\ and 126 characters: 129
      {"\\" + std::string(123, 'A') + ".ANS", 64}, // 130
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parseError(c.name), c.error) << testing::PrintToString(c.name);
  }
}

TEST(ParseDosName, ResolvesDotsAndDropsPadding) {
  const DosPath path = parseDosName("c:sub\\.\\old\\..\\welcome .ans");
  EXPECT_FALSE(path.absolute);
  EXPECT_EQ(path.components, (std::vector<std::string>{"SUB", "WELCOME.ANS"}));
  const DosPath up = parseDosName("..\\..\\X.ANS");
  EXPECT_EQ(up.parentSteps, 2U);
  EXPECT_EQ(up.components, std::vector<std::string>{"X.ANS"});
  EXPECT_EQ(parseDosName("A.").components, std::vector<std::string>{"A"});
}

// How a name typed in any case finds the file in a folder that matches
// names exactly (Linux, a Windows folder marked case-sensitive).
TEST(EntryNamesComponent, TheSameCharactersWithLettersAsCapitals) {
  struct Case {
    const char *entry;     // UTF-8 (WTF-8 on Windows)
    const char *component; // code page bytes, upper-cased
    bool names;
  } const cases[] = {
      {"welcome.ans", "WELCOME.ANS", true},
      {"WeLcOmE.AnS", "WELCOME.ANS", true},
      {"WELCOME.ANS", "WELCOME.ANS", true},
      {"art", "ART", true},
      {"welcome.an", "WELCOME.ANS", false},
      {"welcome.ansi", "WELCOME.ANS", false},
      // Only a to z are letters that change case; code page letters stay.
      {"m\xc3\xbcll.ans", "M\x81LL.ANS", true},
      {"M\xc3\x9cLL.ANS", "M\x81LL.ANS", false},
      // An entry the code page cannot spell names nothing.
      {"\xe2\x82\xac.ANS", "?.ANS", false},
      {"\xff.ANS", "\x1a.ANS", false},
      // Nor does a Windows name with a surrogate alone (its WTF-8).
      {"\xed\xa0\x80.ANS", "\x1a.ANS", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(entryNamesComponent(c.entry, c.component), c.names) << c.entry;
  }
}

TEST(EntryNamingComponent, IsTheFirstInByteOrderOfTheEntriesThatStandForIt) {
  using Entries = std::vector<std::string>;
  struct Case {
    Entries entries; // in the order the system lists them
    const char *component;
    std::optional<std::string> chosen;
  } const cases[] = {
      {{"other.ans", "welcome.ans", "welcome.cvt"}, "WELCOME.ANS", "welcome.ans"},
      {{"welcome.ans", "Welcome.ans", "WELCOME.ans"}, "WELCOME.ANS", "WELCOME.ans"},
      {{"WELCOME.ans", "welcome.ans", "Welcome.ans"}, "WELCOME.ANS", "WELCOME.ans"},
      {{"art", "ART.ANS", "arts"}, "ART", "art"},
      {{"other.ans", "welcome.an"}, "WELCOME.ANS", std::nullopt},
      {{}, "WELCOME.CVT", std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(entryNamingComponent(c.entries, c.component), c.chosen) << c.component;
  }
}

} // namespace
} // namespace tagshift::runtime
