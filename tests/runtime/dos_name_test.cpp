#include "runtime/dos_name.h"

#include "error_of.h"
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tagshift::runtime
