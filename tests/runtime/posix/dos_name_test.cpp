// DOS names on POSIX: drive C: is the host's tree, and names meet the
// entries of a case-sensitive file system.
#include "runtime/dos_name.h"

#include "runtime/posix/host_path.h"
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {
namespace {

TEST(HostDrives, OnlyCIsThere) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    EXPECT_EQ(hostHasDrive(letter), letter == 'C') << letter;
  }
  EXPECT_THROW(parseDosName("D:X.ANS"), RunTimeError);
  EXPECT_EQ(parseDosName("c:X.ANS").drive, 'C');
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
      posix::hostPathOf(name);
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
  EXPECT_EQ(posix::hostPathOf("SUB\\WELCOME.ANS"), "Sub/welcome.ans");
  EXPECT_EQ(posix::hostPathOf("c:sub/welcome.ans"), "Sub/welcome.ans");
  // Nothing matches: the spelling given, in capitals.
  EXPECT_EQ(posix::hostPathOf("sub\\new.cvt"), "Sub/NEW.CVT");
  EXPECT_EQ(posix::hostPathOf(directory_ + "/SUB/WELCOME.ANS"), directory_ + "/Sub/welcome.ans");
}

TEST_F(InTemporaryDirectory, TheUpperCaseSpellingWinsThenTheFirstInByteOrder) {
  touch("welcome.ans");
  touch("Welcome.ans");
  EXPECT_EQ(posix::hostPathOf("WELCOME.ANS"), "Welcome.ans");
  touch("WELCOME.ANS");
  EXPECT_EQ(posix::hostPathOf("welcome.ans"), "WELCOME.ANS");
}

TEST_F(InTemporaryDirectory, CodePageNamesMeetUtf8Entries) {
  touch("m\xc3\xbcll.ans");
  EXPECT_EQ(posix::hostPathOf("M\x81LL.ANS"), "m\xc3\xbcll.ans");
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
  // /tmp/dosnameXXXXXX is two steps below the root: a third climbs above it.
  EXPECT_EQ(posix::hostPathOf("..\\X.ANS"), "../X.ANS");
  EXPECT_EQ(posix::hostPathOf("..\\..\\X.ANS"), "../../X.ANS");
  EXPECT_EQ(resolveError("..\\..\\..\\X.ANS"), 64);
  EXPECT_EQ(posix::hostPathOf(".."), "..");
}

TEST_F(InTemporaryDirectory, ACurrentDirectoryThatIsGoneMakesTheDriveUnavailable) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((directory_ + "/gone").c_str()), 0);
  EXPECT_EQ(resolveError("X.ANS"), 68);
  EXPECT_EQ(resolveError(directory_ + "/X.ANS"),
            0); // a name from the root needs no current directory
}

} // namespace
} // namespace tagshift::runtime
