// DOS names on the host's file system: matched without regard to case, the
// drive C: and subdirectories, and names typed in UTF-8.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

} // namespace
} // namespace tagshift::e2e
