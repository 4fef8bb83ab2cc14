#include "runtime/dos_name.h"

#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tagshift::runtime {
namespace {

int parseError(std::string_view name) {
  try {
    parseDosName(name);
  } catch (const RunTimeError &error) {
    return static_cast<int>(error.number());
  }
  return 0;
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
      {"M\x81LL.ANS", 0},       // code page letters are fine
      {"A B.ANS", 0},            // so is a blank inside
      {"D:X.ANS", 68},           // only C: is there
      {"Z:\\X.ANS", 68},
      {".ANS", 64},              // no name before the dot
      {" .ANS", 64},             // blanks are padding, so no name either
      {"A\\.ANS", 64},
      {"A.B.ANS", 64},           // a second dot in one component
      {"X\x1a.ANS", 64},         // a byte below 32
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
      {"XY:.ANS", 64},           // a colon only after a drive letter
      {"1:X.ANS", 64},
      {"C:\\..\\X.ANS", 64},     // climbs above the root
      {"\\A\\..\\..\\X.ANS", 64},
      {"A\\\\X.ANS", 64},        // an empty component
      {"..\\X.ANS", 0},          // climbing out of the current directory is the host's to judge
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

// A temporary directory that is the current one while the test runs.
class InTemporaryDirectory : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/dosnameXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_), 0);
    const std::string command = "rm -rf '" + directory_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void touch(const std::string &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
  int resolveError(std::string_view name) {
    try {
      resolveDosName(name);
    } catch (const RunTimeError &error) {
      return static_cast<int>(error.number());
    }
    return 0;
  }

  std::string directory_;
  char previous_[4096] = {};
};

TEST_F(InTemporaryDirectory, MatchesExistingEntriesWhateverTheirCase) {
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  touch("Sub/welcome.ans");
  EXPECT_EQ(resolveDosName("SUB\\WELCOME.ANS"), directory_ + "/Sub/welcome.ans");
  EXPECT_EQ(resolveDosName("c:sub/welcome.ans"), directory_ + "/Sub/welcome.ans");
  // Nothing matches: the spelling given, in capitals.
  EXPECT_EQ(resolveDosName("sub\\new.cvt"), directory_ + "/Sub/NEW.CVT");
  EXPECT_EQ(resolveDosName(directory_ + "/SUB/WELCOME.ANS"), directory_ + "/Sub/welcome.ans");
}

TEST_F(InTemporaryDirectory, TheUpperCaseSpellingWinsThenTheFirstInByteOrder) {
  touch("welcome.ans");
  touch("Welcome.ans");
  EXPECT_EQ(resolveDosName("WELCOME.ANS"), directory_ + "/Welcome.ans");
  touch("WELCOME.ANS");
  EXPECT_EQ(resolveDosName("welcome.ans"), directory_ + "/WELCOME.ANS");
}

TEST_F(InTemporaryDirectory, CodePageNamesMeetUtf8Entries) {
  touch("m\xc3\xbcll.ans");
  EXPECT_EQ(resolveDosName("M\x81LL.ANS"), directory_ + "/m\xc3\xbcll.ans");
}

TEST_F(InTemporaryDirectory, AMissingDirectoryOnTheWayIsPathNotFound) {
  touch("file.ans");
  EXPECT_EQ(resolveError("NODIR\\X.ANS"), 76);
  EXPECT_EQ(resolveError("FILE.ANS\\X.ANS"), 76); // a file is no directory
  EXPECT_EQ(resolveError("NOFILE.ANS"), 0);       // a missing file is the open's to report
}

TEST_F(InTemporaryDirectory, ClimbingAboveTheHostRootIsABadName) {
  std::string climb;
  for (int i = 0; i < 64; ++i) {
    climb += "..\\";
  }
  EXPECT_EQ(resolveError(climb + "X.ANS"), 64);
  EXPECT_EQ(resolveDosName("..\\X.ANS").rfind('/'), directory_.rfind('/'));
}

TEST_F(InTemporaryDirectory, ACurrentDirectoryThatIsGoneMakesTheDriveUnavailable) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((directory_ + "/gone").c_str()), 0);
  EXPECT_EQ(resolveError("X.ANS"), 68);
  EXPECT_EQ(resolveError(directory_ + "/X.ANS"), 0); // a name from the root needs no current directory
}

} // namespace
} // namespace tagshift::runtime
