// DOS names on the host's file system: matched without regard to case, the
// drive C: and subdirectories, and names typed in UTF-8.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;

// Each source names itself, so the destination shows which file was read.
std::string sourceNamed(std::string_view name) {
  return std::string(name) + " \x06"
                             "B\r\n";
}
std::string convertedFrom(std::string_view name) {
  return std::string(name) + " @CITY@\r\n";
}

struct DosNameCase {
  const char *rule;
  std::vector<std::string> directories;
  // Files made before the run, each holding sourceNamed(its own path).
  std::vector<std::string> sources;
  std::vector<std::string> arguments;
  std::string shownSource;
  std::string shownDestination;
  std::string sourceRead;
  std::string destinationWritten;
  // Every entry below the test directory afterwards, sorted.
  std::vector<std::string> entriesAfter;
  // Where the program runs, below the test directory.
  std::string workingDirectory = ".";
  const char *notOnWindows = nullptr;
};

// Longer than any DOS path, and with names DOS would refuse.
const std::vector<std::string> kOddDirectoryParts = {"with blanks+plus;semi [x]",
                                                     std::string(60, 'd'), std::string(60, 'e'),
                                                     "M\xc3\xbcll \xc3\x96rdner"};

std::string oddDirectory() {
  std::string path = kOddDirectoryParts.front();
  for (std::size_t i = 1; i < kOddDirectoryParts.size(); ++i) {
    path += "/" + kOddDirectoryParts[i];
  }
  return path;
}

// Each directory on the way down, then the files in the last one.
std::vector<std::string> oddDirectoryTree(const std::vector<std::string> &files) {
  std::vector<std::string> tree;
  std::string path;
  for (const std::string &part : kOddDirectoryParts) {
    if (!path.empty()) {
      path += '/';
    }
    path += part;
    tree.push_back(path);
  }
  for (const std::string &name : files) {
    tree.push_back(path);
    tree.back() += '/';
    tree.back() += name;
  }
  return tree;
}

const std::string kOddDirectory = oddDirectory();

const DosNameCase kDosNames[] = {
    {"LowerCaseFileMatchesTheName",
     {},
     {"welcome.ans"},
     {"lf", "welcome"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     "welcome.ans",
     "WELCOME.CVT",
     {"WELCOME.CVT", "welcome.ans"}},
    {"ExactUpperCaseSpellingWins",
     {},
     {"Welcome.ans", "WELCOME.ANS", "welcome.ans"},
     {"LF", "welcome"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.ANS",
     "WELCOME.CVT",
     {"WELCOME.ANS", "WELCOME.CVT", "Welcome.ans", "welcome.ans"},
     ".",
     not_on_windows::kSpellings},
    {"FirstInByteOrderWinsWithoutTheUpperCaseSpelling",
     {},
     {"welcome.ans", "wELCOME.ANS", "Welcome.Ans"},
     {"LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     "Welcome.Ans",
     "WELCOME.CVT",
     {"WELCOME.CVT", "Welcome.Ans", "wELCOME.ANS", "welcome.ans"},
     ".",
     not_on_windows::kSpellings},
    {"ExistingDestinationInLowerCaseIsTheOneReplaced",
     {},
     {"WELCOME.ANS", "welcome.cvt"},
     {"LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     "WELCOME.ANS",
     "welcome.cvt",
     {"WELCOME.ANS", "welcome.cvt"}},
    {"DriveCIsTheCurrentDrive",
     {},
     {"WEL.ANS"},
     {"LF", "c:wel"},
     "C:WEL.ANS",
     "C:WEL.CVT",
     "WEL.ANS",
     "WEL.CVT",
     {"WEL.ANS", "WEL.CVT"},
     ".",
     not_on_windows::kDriveLetters},
    {"BackslashSeparatesASubdirectory",
     {"sub"},
     {"sub/x.ans"},
     {"LF", "SUB\\X"},
     "SUB\\X.ANS",
     "SUB\\X.CVT",
     "sub/x.ans",
     "sub/X.CVT",
     {"sub", "sub/X.CVT", "sub/x.ans"}},
    {"DriveAndSlashBeforeASubdirectory",
     {"Sub"},
     {"Sub/X.ANS"},
     {"LF", "C:SUB/X"},
     "C:SUB/X.ANS",
     "C:SUB/X.CVT",
     "Sub/X.ANS",
     "Sub/X.CVT",
     {"Sub", "Sub/X.ANS", "Sub/X.CVT"},
     ".",
     not_on_windows::kDriveLetters},
    // The tail is code page 437: u-umlaut is byte 0x81 and, not being a to
    // z, stays lower case; the names on disk are UTF-8.
    {"Utf8NameBecomesCodePage437",
     {},
     {"m\xc3\xbcll.ans"},
     {"lf", "m\xc3\xbcll"},
     "M\x81LL.ANS",
     "M\x81LL.CVT",
     "m\xc3\xbcll.ans",
     "M\xc3\xbcLL.CVT",
     {"M\xc3\xbcLL.CVT", "m\xc3\xbcll.ans"}},
    // The current directory is taken as it is, whatever its length or names.
    {"CurrentDirectoryIsNeverChecked",
     {kOddDirectory},
     {kOddDirectory + "/WELCOME.ANS"},
     {"LF", "WELCOME"},
     "WELCOME.ANS",
     "WELCOME.CVT",
     kOddDirectory + "/WELCOME.ANS",
     kOddDirectory + "/WELCOME.CVT",
     oddDirectoryTree({"WELCOME.ANS", "WELCOME.CVT"}),
     kOddDirectory},
};

std::vector<std::string> treeOf(const fs::path &root) {
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    names.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DosNames : public ::testing::TestWithParam<DosNameCase>, public ProgramTest {};

TEST_P(DosNames, NameFindsTheFileAsDosWould) {
  const DosNameCase &testCase = GetParam();
  if (skippedOnWindows(testCase.notOnWindows)) {
    GTEST_SKIP() << testCase.notOnWindows;
  }
  for (const std::string &name : testCase.directories) {
    fs::create_directories(file(name));
  }
  for (const std::string &name : testCase.sources) {
    put(name, sourceNamed(name));
  }
  const ProgramRun run = runIn(file(testCase.workingDirectory), testCase.arguments);
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone(testCase.shownSource, testCase.shownDestination),
                        run.standardOutput));
  EXPECT_EQ(treeOf(directory()), testCase.entriesAfter);
  EXPECT_TRUE(sameBytes(convertedFrom(testCase.sourceRead), contents(testCase.destinationWritten)));
  for (const std::string &name : testCase.sources) {
    if (name != testCase.destinationWritten) {
      EXPECT_TRUE(sameBytes(sourceNamed(name), contents(name))) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(e2e, DosNames, ::testing::ValuesIn(kDosNames),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- The current directory is where names start, however it was reached.

// A directory deeper than the longest path the system takes in one name
// (4,096 bytes on Linux), made and filled through descriptors, since no
// single path reaches it.
class DeepDirectory {
public:
  DeepDirectory(const fs::path &parent, std::size_t levels)
      : top_(parent / kLevelName), fd_(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    std::string path = parent.string();
    for (std::size_t level = 0; level < levels; ++level) {
      if (fd_ < 0 || mkdirat(fd_, kLevelName.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make level " + std::to_string(level));
      }
      const int below = openat(fd_, kLevelName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd_);
      fd_ = below;
      path += "/" + kLevelName;
    }
    path_ = path;
  }
  ~DeepDirectory() {
    close(fd_);
    std::error_code ignored;
    fs::remove_all(top_, ignored);
  }
  DeepDirectory(const DeepDirectory &) = delete;
  DeepDirectory &operator=(const DeepDirectory &) = delete;

  const fs::path &path() const { return path_; }

  void makeDirectory(const char *name) const {
    if (mkdirat(fd_, name, 0755) != 0) {
      throw std::runtime_error(std::string("cannot make ") + name);
    }
  }
  void put(const char *name, std::string_view bytes) const {
    const int fd = openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) {
      throw std::runtime_error(std::string("cannot write ") + name);
    }
  }
  std::string contents(const char *name) const {
    const int fd = openat(fd_, name, O_RDONLY | O_CLOEXEC);
    std::string bytes;
    char block[4096];
    ssize_t count = 0;
    while (fd >= 0 && (count = read(fd, block, sizeof block)) > 0) {
      bytes.append(block, static_cast<std::size_t>(count));
    }
    close(fd);
    return bytes;
  }

private:
  inline static const std::string kLevelName = std::string(200, 'd');
  fs::path top_;
  fs::path path_;
  int fd_;
};

class CurrentDirectory : public ::testing::Test, public ProgramTest {};

// The deep directory's path is longer than the system takes, but a file in
// it is reached as any program reaches it, from the directory itself; the
// case match lists the directory the same way.
TEST_F(CurrentDirectory, LongerThanAnyPathTheSystemTakes) {
  constexpr const char *kWineFaults =
      "wine itself faults when it starts in a directory whose Linux path is longer than 4,096 "
      "bytes";
  if (skippedOnWindows(kWineFaults)) {
    GTEST_SKIP() << kWineFaults;
  }
  const DeepDirectory deep(directory(), 21);
  ASSERT_GT(deep.path().string().size(), std::size_t{4096});
  deep.put("welcome.ans", sourceNamed("welcome.ans"));
  deep.makeDirectory("sub");
  deep.put("sub/x.ans", sourceNamed("sub/x.ans"));
  const struct Case {
    const char *baseName;
    const char *sourceRead;
    const char *destinationWritten;
  } cases[] = {{"WELCOME", "welcome.ans", "WELCOME.CVT"}, {"SUB\\X", "sub/x.ans", "sub/X.CVT"}};
  for (const Case &c : cases) {
    const ProgramRun run = runIn(deep.path(), {"LF", c.baseName});
    EXPECT_TRUE(endedWith(run, kDone)) << c.baseName;
    EXPECT_TRUE(sameBytes(convertedFrom(c.sourceRead), deep.contents(c.destinationWritten)))
        << c.baseName;
  }
}

// A user may enter a directory, and read and write there, without being
// allowed into one of its ancestors: cat and cp work there, and so must
// the program.
TEST_F(CurrentDirectory, BelowADirectoryTheUserMayNotEnter) {
  if (skippedOnWindows(not_on_windows::kPermissions)) {
    GTEST_SKIP() << not_on_windows::kPermissions;
  }
  if (geteuid() != 0) {
    GTEST_SKIP()
        << "needs the superuser, to run the program as nobody below a directory of its own";
  }
  fs::create_directories(file("private/open"));
  fs::permissions(directory(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(file("private"), fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(file("private/open"), fs::perms::all, fs::perm_options::replace);
  put("private/open/welcome.ans", sourceNamed("welcome.ans"));
  fs::permissions(file("private/open/welcome.ans"), fs::perms::others_read, fs::perm_options::add);
  RunOptions options;
  options.workingDirectory = file("private/open");
  options.unprivileged = true;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(convertedFrom("welcome.ans"), contents("private/open/WELCOME.CVT")));
}

} // namespace
} // namespace tagshift::e2e
