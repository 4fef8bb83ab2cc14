// tagshift-batch from outside: its command line, which files it takes and
// where their outputs go, the report line of each kind of ending, the exit
// statuses, --short, --lf, --check, and names as users give them.
#include "batch_support.h"
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;
using namespace std::string_literals;

// Holds the reason shown when the FIFO test is skipped: the same text is handed to
// skippedOnWindows and then to GTEST_SKIP.
constexpr const char *kFifosArePosix = "a FIFO in the file system: POSIX has them, Windows not";

// A screen with two codes of the table, and what each form makes of it.
constexpr std::string_view kScreen = "\x1b[1;33mHello \x06"
                                     "A and \x06"
                                     "B\r\nsecond line\r\n";
// Ctrl-F A becomes @NAME@ in both forms, so it is Ctrl-F B that tells them apart: @CITY@ here,
// @MLB@ in the short form. The escape sequence at the start and both line ends must come through
// unchanged.
constexpr std::string_view kScreenLong = "\x1b[1;33mHello @NAME@ and @CITY@\r\nsecond line\r\n";
constexpr std::string_view kScreenShort = "\x1b[1;33mHello @NAME@ and @MLB@\r\nsecond line\r\n";
// Another screen, for what a second run writes.
constexpr std::string_view kOtherScreen = "\x06"
                                          "D\r\n";
// Shares no text with kScreenLong but the line end, so an output that was left from an earlier
// run, or came from the wrong source, cannot pass for this one.
constexpr std::string_view kOtherScreenLong = "@DATA@\r\n";
// Ctrl-K W, which the table lacks, on line 2 at column 3.
constexpr std::string_view kLackingCode = "first\r\nab\x0b"
                                          "Wcd\r\n";

constexpr std::string_view kUsageHint = "Try 'tagshift-batch --help' for more information.";

// A 128-byte SAUCE record with its title and author, after a Ctrl-Z.
std::string sauceRecord(std::string_view title, std::string_view author) {
  // The record begins with 7 bytes of mark and version. The title follows in 35 bytes and the
  // author in 20, both filled up with blanks, which makes 62 bytes.
  std::string record = "SAUCE00";
  // The title may have at most 35 bytes and the author at most 20: the sizes are unsigned, so a
  // longer text would wrap the count of blanks to a huge number. "Main menu" has 9 bytes and gets
  // 26 blanks.
  record += std::string(title).append(35 - title.size(), ' ');
  record += std::string(author).append(20 - author.size(), ' ');
  // The last 66 bytes, 128 less 62, are plain blanks. The tests look at the title, the author and
  // the length of what follows the Ctrl-Z.
  record.append(128 - record.size(), ' ');
  return record;
}

// The fixture of all the tests here. Sources are placed under directory(), which is also the
// program's working directory, so relative names mean the same to the test and to the batch, and
// outputs are looked up with the same file() and contents().
class Batch : public ::testing::Test, public ProgramTest {
protected:
  // A skip in SetUp keeps the test's body from running, so no test has to ask for itself whether
  // the batch program is there.
  void SetUp() override {
    if (const char *reason = batchProgramMissing()) {
      GTEST_SKIP() << reason;
    }
  }

  ProgramRun batch(const std::vector<std::string> &arguments) const {
    return runTheBatchIn(directory(), arguments);
  }
  // The name may lead through folders that do not exist yet, as two/deep/B.msg does. Placing a
  // name again replaces its bytes, which the tests with a second run rely on.
  void place(std::string_view name, std::string_view bytes) const { putFile(file(name), bytes); }
  // Taken before and after a run, and compared to show that the run changed nothing under the
  // working directory.
  Tree tree() const { return treeOf(directory()); }
};

// The report's lines but the last, in any order, and the count line last.
::testing::AssertionResult reportIs(const ProgramRun &run, std::vector<std::string> fileLines,
                                    const std::string &count) {
  std::vector<std::string> lines = reportLines(run.standardOutput);
  // The test for an empty report comes first, since back() needs at least one line. The count line
  // must be the last one even though the others may come in any order.
  if (lines.empty() || lines.back() != count) {
    return ::testing::AssertionFailure()
           << "the last line is not \"" << count << "\"; the report:\n"
           << run.standardOutput;
  }
  // With the count line gone, both lists are sorted and compared as wholes. A line too many, a
  // line too few or a line reported twice fails, not just a wrong text.
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  std::sort(fileLines.begin(), fileLines.end());
  if (lines != fileLines) {
    std::string expected;
    for (const std::string &line : fileLines) {
      expected += line + "\n";
    }
    return ::testing::AssertionFailure() << "the report:\n"
                                         << run.standardOutput << "expected, in any order:\n"
                                         << expected << count;
  }
  return ::testing::AssertionSuccess();
}

// ---- The command line.

TEST_F(Batch, HelpShowsTheFormAndTheOptionsAndConvertsNothing) {
  // A run that names nothing takes the current folder, so this file is there to be converted if
  // the program went on after showing its help. The missing folder converted at the end shows that
  // it did not.
  place("A.ANS", kScreen);
  for (const char *option : {"--help", "-h"}) {
    const ProgramRun run = batch({option});
    EXPECT_TRUE(endedWith(run, kAllConverted)) << option;
    for (const char *text : {"tagshift-batch [OPTION]... [FILE|FOLDER]...", "-o, --output=DIR",
                             "-s, --short", "--lf", "--check", "--version"}) {
      EXPECT_NE(run.standardOutput.find(text), std::string::npos) << option << " lacks " << text;
    }
  }
  EXPECT_FALSE(entryExists(file("converted")));
}

TEST_F(Batch, VersionIsOneLine) {
  const ProgramRun run = batch({"--version"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  // The whole standard output is compared, version number included, so this line has to change
  // together with the program's version.
  EXPECT_EQ(reportLines(run.standardOutput), std::vector<std::string>{"tagshift-batch 2.01"});
}

struct UsageErrorCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold letters
  // and digits only, as GoogleTest demands. The other case tables use their rule in the same way.
  const char *rule;
  std::vector<std::string> arguments;
};

// Each row breaks one rule. In -sx the valid s must not let the unknown x pass, and -o with an
// empty name differs from -o with nothing after it. Two different output folders are an error,
// while the same one given twice is accepted, as the spellings below show.
const UsageErrorCase kUsageErrors[] = {
    {"UnknownLongOption", {"--bogus"}},
    {"UnknownShortOption", {"-x"}},
    {"UnknownOptionBundledAfterShort", {"-sx"}},
    {"OutputWithoutFolder", {"-o"}},
    {"LongOutputWithoutFolder", {"--output"}},
    {"OutputWithAnEmptyName", {"-o", "", "art"}},
    {"OutputTwiceWithTwoFolders", {"-o", "out1", "--output=out2"}},
    {"LeadingDashNameBeforeTheEndOfOptions", {"-dash.ANS"}},
    {"UnknownOptionAfterAName", {"art", "--bogus"}},
};

// Batch is a ::testing::Test already, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class BatchUsageErrors : public Batch, public ::testing::WithParamInterface<UsageErrorCase> {};

TEST_P(BatchUsageErrors, GoToStandardErrorWithStatus2AndConvertNothing) {
  place("art/A.ANS", kScreen);
  // The file exists under this very name, so the error for -dash.ANS can only come from the
  // leading dash and not from a missing file.
  place("-dash.ANS", kScreen);
  const Tree before = tree();
  const ProgramRun run = batch(GetParam().arguments);
  EXPECT_TRUE(run.exited && run.exitStatus == kUsageError) << run;
  EXPECT_EQ(run.standardOutput, "");
  const std::vector<std::string> lines = reportLines(run.standardError);
  // An ASSERT, because the next lines index into the list. The two lines are the program's own
  // message and the hint at --help.
  ASSERT_EQ(lines.size(), 2U) << run.standardError;
  EXPECT_TRUE(lines[0].starts_with("tagshift-batch: ")) << lines[0];
  EXPECT_EQ(lines[1], kUsageHint);
  // The folder art holds a good screen, so a run that began its work before it had read the whole
  // command line would leave a folder or a file here.
  EXPECT_EQ(tree(), before);
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchUsageErrors, ::testing::ValuesIn(kUsageErrors),
                         [](const auto &info) { return std::string(info.param.rule); });

// Every spelling of the output option and of --short gives the same run.
struct SpellingCase {
  const char *rule;
  // The arguments always lead to the same source, art/A.ANS, and the same folder, out, so one test
  // body can check all the spellings.
  std::vector<std::string> arguments;
  std::string_view converted;
};

// What follows the o in a bundle is its folder: -soout is -s and -o with out. When nothing follows
// it, as in -so, the next argument is the folder. Options also count after a name, so art -s -o
// out still gives the short form.
const SpellingCase kSpellings[] = {
    {"OutputSeparate", {"-o", "out", "art"}, kScreenLong},
    {"OutputJoined", {"-oout", "art"}, kScreenLong},
    {"LongOutputSeparate", {"--output", "out", "art"}, kScreenLong},
    {"LongOutputJoined", {"--output=out", "art"}, kScreenLong},
    {"OutputTwiceTheSame", {"-o", "out", "--output=out", "art"}, kScreenLong},
    {"ShortAndOutputBundled", {"-so", "out", "art"}, kScreenShort},
    {"ShortAndJoinedOutputBundled", {"-soout", "art"}, kScreenShort},
    {"LongShort", {"--short", "-o", "out", "art"}, kScreenShort},
    {"ShortAfterTheName", {"art", "-s", "-o", "out"}, kScreenShort},
    {"ShortTwice", {"-s", "--short", "-o", "out", "art"}, kScreenShort},
};

class BatchSpellings : public Batch, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(BatchSpellings, WriteIntoTheFolderInTheForm) {
  place("art/A.ANS", kScreen);
  const ProgramRun run = batch(GetParam().arguments);
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(run, {"converted: " + shownPath({"art", "A.ANS"})}, countLine(1)));
  EXPECT_EQ(entriesOf(file("out")), std::vector<std::string>{"A.ANS"});
  EXPECT_TRUE(sameBytes(GetParam().converted, contents("out/A.ANS")));
  // With an output folder given, the default one must not be made as well, not even empty.
  EXPECT_FALSE(entryExists(file("art/converted")));
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchSpellings, ::testing::ValuesIn(kSpellings),
                         [](const auto &info) { return std::string(info.param.rule); });

TEST_F(Batch, EverythingAfterTheEndOfOptionsIsAName) {
  place("-dash.ANS", kScreen);
  place("-art/B.ANS", kScreen);
  // After -- the argument -art is a folder and -dash.ANS a file, so the two go different ways: the
  // folder gets its own converted inside it, and the named file goes to converted in the working
  // directory.
  const ProgramRun run = batch({"--", "-dash.ANS", "-art"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(run, {"converted: -dash.ANS", "converted: " + shownPath({"-art", "B.ANS"})},
                       countLine(2)));
  EXPECT_TRUE(sameBytes(kScreenLong, contents("converted/-dash.ANS")));
  EXPECT_TRUE(sameBytes(kScreenLong, contents("-art/converted/B.ANS")));
}

// ---- Which files are taken.

TEST_F(Batch, AFolderGivesItsScreensInAnyCaseAndCountsTheOthers) {
  for (const char *name : {"A.ANS", "b.ans", "C.Asc", "d.avt", "E.AVT"}) {
    place(std::string("art/") + name, kScreen);
  }
  // Five files, but four kinds in the report: .MSG and .msg are counted as one extension, README
  // has none, and art.ANS.bak goes by its last extension, .bak.
  for (const char *name : {"notes.txt", "README", "main.MSG", "other.msg", "art.ANS.bak"}) {
    place(std::string("art/") + name, "not a screen\r\n");
  }
  // A folder is not searched below its first level. This screen is neither converted nor counted:
  // the report says 5 other files, not 6.
  place("art/sub/S.ANS", kScreen);
  const ProgramRun run = batch({"art"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  std::vector<std::string> lines;
  for (const char *name : {"A.ANS", "b.ans", "C.Asc", "d.avt", "E.AVT"}) {
    lines.push_back("converted: " + shownPath({"art", name}));
  }
  lines.push_back("skipped: art: 5 other files ((none), .bak, .msg, .txt)");
  // The numbers of countLine are, in order, the files converted, stopped, failed and skipped.
  // Those left out at the end count as 0.
  EXPECT_TRUE(reportIs(run, lines, countLine(5, 0, 0, 5)));
  // The expected names are in byte order, where capitals come before small letters, so E.AVT
  // stands before b.ans. The outputs keep the case of their sources' names.
  EXPECT_EQ(entriesOf(file("art/converted")),
            (std::vector<std::string>{"A.ANS", "C.Asc", "E.AVT", "b.ans", "d.avt"}));
  EXPECT_TRUE(sameBytes(kScreenLong, contents("art/converted/d.avt")));
  EXPECT_FALSE(entryExists(file("art/sub/converted")));
}

TEST_F(Batch, NamedFilesAreTakenWhateverTheirNameAndExtension) {
  // None of these ends in an extension that a folder's search would take. The search filters by
  // extension, but a file named on the command line is converted whatever it is called.
  const std::vector<std::string> names = {"main.msg", "NOEXT", "long name of a screen.screen",
                                          "x.ANS.old"};
  for (const std::string &name : names) {
    place(name, kScreen);
  }
  const ProgramRun run = batch(names);
  EXPECT_TRUE(endedWith(run, kAllConverted));
  std::vector<std::string> lines;
  for (const std::string &name : names) {
    lines.push_back("converted: " + name);
    EXPECT_TRUE(sameBytes(kScreenLong, contents("converted/" + name))) << name;
  }
  EXPECT_TRUE(reportIs(run, lines, countLine(4)));
}

TEST_F(Batch, NothingNamedIsTheCurrentFolder) {
  place("WELCOME.ANS", kScreen);
  place("notes.txt", "text\r\n");
  place("list.txt", "text\r\n");
  const ProgramRun run = batch({});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  // One line for the screen, one for the two text files together, and the count line.
  ASSERT_EQ(lines.size(), 3U) << run.standardOutput;
  EXPECT_EQ(lines.back(), countLine(1, 0, 0, 2));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "converted: WELCOME.ANS"), lines.end())
      << run.standardOutput;
  // The folder that nothing names may be shown as "." or by its name.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string &line) {
                            // Just the start and the end of the line are fixed. Both files end in
                            // .txt, and an extension is listed once however many files have it.
                            return line.starts_with("skipped: ") &&
                                   line.ends_with(": 2 other files (.txt)");
                          }),
            1)
      << run.standardOutput;
  EXPECT_TRUE(sameBytes(kScreenLong, contents("converted/WELCOME.ANS")));
}

TEST_F(Batch, ANamedEntryThatIsNeitherFileNorFolderIsSkipped) {
  if (skippedOnWindows(kFifosArePosix)) {
    GTEST_SKIP() << kFifosArePosix;
  }
  place("A.ANS", kScreen);
  // Opening a FIFO for reading waits until something writes to it. The batch therefore has to look
  // at the kind of an entry before opening it, or this run would hang.
  ASSERT_EQ(::mkfifo(file("pipe.ANS").c_str(), 0600), 0);
  const ProgramRun run = batch({"A.ANS", "pipe.ANS"});
  // A skipped entry is not a failure: the status still says that all were converted, though the
  // count line has 1 skipped.
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(run, {"converted: A.ANS", "skipped: pipe.ANS: not a file or folder"},
                       countLine(1, 0, 0, 1)));
}

// ---- Where the outputs go.

TEST_F(Batch, EachFolderGetsItsOwnConvertedFolder) {
  place("one/A.ANS", kScreen);
  place("two/B.ANS", kOtherScreen);
  const ProgramRun run = batch({"one", "two"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_EQ(entriesOf(file("one/converted")), std::vector<std::string>{"A.ANS"});
  EXPECT_EQ(entriesOf(file("two/converted")), std::vector<std::string>{"B.ANS"});
  EXPECT_TRUE(sameBytes(kScreenLong, contents("one/converted/A.ANS")));
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("two/converted/B.ANS")));
  // Both arguments are folders, so nothing belongs in a folder converted of the working directory.
  EXPECT_FALSE(entryExists(file("converted")));
}

TEST_F(Batch, ANamedFileGoesBesideItselfAndTheOutputOptionGathersAll) {
  place("one/A.ANS", kScreen);
  place("two/deep/B.msg", kOtherScreen);
  place("two/deep/C.txt", "text\r\n");
  // B.msg is converted here because it is named. The second run gives its folder instead, and then
  // the extension keeps it out.
  ProgramRun run = batch({"one/A.ANS", "two/deep/B.msg"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(sameBytes(kScreenLong, contents("one/converted/A.ANS")));
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("two/deep/converted/B.msg")));
  EXPECT_FALSE(entryExists(file("converted")));

  // The folders converted of the first run are still in place, so this run also shows that
  // two/deep/converted is neither searched nor counted.
  run = batch({"-o", "all", "one/A.ANS", "two/deep"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_EQ(entriesOf(file("all")), std::vector<std::string>{"A.ANS"});
  // B.msg is not a screen by its extension, so the folder does not give
  // it; its folder converted is not counted.
  EXPECT_TRUE(reportIs(run,
                       {"converted: one/A.ANS", "skipped: two/deep: 2 other files (.msg, .txt)"},
                       countLine(1, 0, 0, 2)));
}

TEST_F(Batch, AFolderWithASeparatorAtItsEndAndAFullNameAreShownAsGiven) {
  place("art/A.ANS", kScreen);
  place("other/B.ANS", kOtherScreen);
  const bool windows = programUnderTest().windows;
  // The name already ends in a separator, and the report must not add another: art/ and A.ANS are
  // shown as art/A.ANS, just as when the folder is given as art.
  const std::string folder = windows ? "art\\" : "art/";
  const std::string fullName =
      windows ? windowsPathOf(file("other/B.ANS")) : file("other/B.ANS").string();
  const ProgramRun run = batch({folder, fullName});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(run, {"converted: " + shownPath({"art", "A.ANS"}), "converted: " + fullName},
                       countLine(2)));
  EXPECT_TRUE(sameBytes(kScreenLong, contents("art/converted/A.ANS")));
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("other/converted/B.ANS")));
}

TEST_F(Batch, ASecondRunReplacesWhatTheFirstWrote) {
  place("art/A.ANS", kScreen);
  ASSERT_TRUE(endedWith(batch({"art"}), kAllConverted));
  place("art/A.ANS", kOtherScreen);
  const ProgramRun run = batch({"art"});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(run, {"converted: " + shownPath({"art", "A.ANS"})}, countLine(1)));
  // The listing also shows that the new output took the place of the old one, with no second name
  // or temporary file beside it.
  EXPECT_EQ(entriesOf(file("art/converted")), std::vector<std::string>{"A.ANS"});
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("art/converted/A.ANS")));
}

TEST_F(Batch, AFileThatStopsKeepsTheOutputOfAnEarlierRun) {
  place("art/A.ANS", kScreen);
  ASSERT_TRUE(endedWith(batch({"art"}), kAllConverted));
  // The same name now holds a code without a macro. The output of the first run must survive, so
  // the program may not empty or remove an existing output before the conversion has succeeded.
  place("art/A.ANS", kLackingCode);
  const ProgramRun run = batch({"art"});
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  EXPECT_EQ(entriesOf(file("art/converted")), std::vector<std::string>{"A.ANS"});
  EXPECT_TRUE(sameBytes(kScreenLong, contents("art/converted/A.ANS")));
}

// ---- An output folder that would write over a source is refused.

struct RefusalCase {
  const char *rule;
  std::vector<std::string> arguments;
  // Given by the cases that need a symbolic link. The others leave it null.
  const char *notOnWindows = nullptr;
};

// The spellings differ but lead to the same place, so comparing the names as text would miss them:
// art/../art is art, and link points to it. The last two cases have no -o: the outputs of art go
// to art/converted, which is itself given as a source or holds a named one.
const RefusalCase kRefusals[] = {
    {"OutputIsTheSourceFolder", {"-o", "art", "art"}},
    {"OutputIsTheSourceFolderOtherwiseSpelt", {"-o", "./art/", "art"}},
    {"OutputIsTheSourceFolderThroughItsParent", {"-o", "art/../art", "art"}},
    {"OutputIsTheSourceFolderThroughALink", {"-o", "link", "art"}, not_on_windows::kSymbolicLinks},
    {"SourceFolderThroughALink", {"-o", "art", "link"}, not_on_windows::kSymbolicLinks},
    {"OutputIsTheCurrentFolder", {"-o", "."}},
    {"OutputHoldsANamedFile", {"-o", "art", "art/A.ANS"}},
    {"OutputHoldsANamedFileOtherwiseSpelt", {"-o", "art", "./art/../art/A.ANS"}},
    {"OutputHoldsANamedFileThroughALink",
     {"-o", "art", "link/A.ANS"},
     not_on_windows::kSymbolicLinks},
    {"DefaultOutputIsAlsoASourceFolder", {"art", "art/converted"}},
    {"DefaultOutputHoldsANamedFile", {"art", "art/converted/OLD.ANS"}},
};

class BatchRefusals : public Batch, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BatchRefusals, AreUsageErrorsBeforeAnythingIsWritten) {
  if (skippedOnWindows(GetParam().notOnWindows)) {
    GTEST_SKIP() << GetParam().notOnWindows;
  }
  place("art/A.ANS", kScreen);
  place("art/B.ANS", kOtherScreen);
  // Makes art/converted exist with a file in it, which the two cases about the default output
  // need.
  place("art/converted/OLD.ANS", kScreenLong);
  place("HOME.ANS", kScreen);
  if (!programUnderTest().windows) {
    // The target is relative to the folder that holds the link, so link leads to the art beside
    // it. This comes before the tree is taken, so that the link itself does not show up as a
    // change.
    fs::create_directory_symlink("art", file("link"));
  }
  const Tree before = tree();
  const ProgramRun run = batch(GetParam().arguments);
  EXPECT_TRUE(run.exited && run.exitStatus == kUsageError) << run;
  EXPECT_EQ(run.standardOutput, "");
  // One line that says why; the hint at --help, which the command line's
  // own errors add, would not help here.
  const std::vector<std::string> lines = reportLines(run.standardError);
  ASSERT_EQ(lines.size(), 1U) << run.standardError;
  EXPECT_TRUE(lines[0].starts_with("tagshift-batch: the output folder ")) << lines[0];
  EXPECT_EQ(tree(), before);
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- The report line of each ending.

struct EndingCase {
  const char *rule;
  // A std::string with its own length, because some sources hold NUL bytes, which would end a
  // plain C string.
  std::string source;
  std::vector<std::string> options;
  // After "converted: A.ANS" or "stopped: A.ANS: ".
  std::string reported;
  // The output, when the file converts.
  std::optional<std::string> converted;
};

// `count` lines of 32 bytes, each ended by `lineEnd`: 1,000 of them are
// longer than the longest line when nothing but an LF ends them.
std::string linesEndingIn(std::string_view lineEnd, std::size_t count) {
  // Of the lengths used here, 32 bytes and an LF make 33, so 1,000 lines come to 33,000 bytes,
  // past the limit of 32,767. With CR LF each line stands alone and is far below it.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "0123456789abcdef0123456789abcdef";
    text += lineEnd;
  }
  return text;
}

const EndingCase kEndings[] = {
    {"Converted", std::string(kScreen), {}, "", std::string(kScreenLong)},
    {"LackingCode", std::string(kLackingCode), {}, "line 2, column 3: Ctrl-K W has no macro", {}},
    {"LowerCaseSelector", "\x06z\r\n", {}, "line 1, column 1: Ctrl-F z has no macro", {}},
    {"ControlByteSelector",
     "abc\x0b\x07\r\n",
     {},
     "line 1, column 4: Ctrl-K byte 7 has no macro",
     {}},
    {"CodeByteSelector", "\x06\x0b\r\n", {}, "line 1, column 1: Ctrl-F byte 11 has no macro", {}},
    {"HighByteSelector", "\x06\xdb\r\n", {}, "line 1, column 1: Ctrl-F byte 219 has no macro", {}},
    {"CodeAtTheEndOfTheLine",
     "ok\r\n12345\x06\r\n",
     {},
     "line 2, column 6: Ctrl-F at the end of the line has no macro",
     {}},
    {"ColumnCountsNoNul", "a\0\0b\x0bW\r\n"s, {}, "line 1, column 3: Ctrl-K W has no macro", {}},
    {"LongestLine", std::string(32766, 'x') + "\r\n", {}, "", std::string(32766, 'x') + "\r\n"},
    {"LineTooLong", std::string(32767, 'x') + "\r\n", {}, "line 1 is 32,767 bytes or longer", {}},
    {"SecondLineTooLong",
     "short\r\n" + std::string(40000, 'x'),
     {},
     "line 2 is 32,767 bytes or longer",
     {}},
    {"LineTooLongOfLfLines",
     linesEndingIn("\n", 1000) + "\r\n",
     {},
     "line 1 is 32,767 bytes or longer (its lines end in LF alone: try --lf)",
     {}},
    {"LfLinesConvertWithLf", linesEndingIn("\n", 1000), {"--lf"}, "", linesEndingIn("\r\n", 1000)},
    {"Empty", "", {}, "holds no text (it is empty, or begins with Ctrl-Z)", {}},
    {"BeginsWithCtrlZ",
     "\x1a\x06"
     "A\r\n",
     {},
     "holds no text (it is empty, or begins with Ctrl-Z)",
     {}},
    {"LfAlone",
     "a\nb\r\nc\nd\r\n",
     {},
     " (warning: 2 lines end in LF alone, try --lf)",
     "a\nb\r\nc\nd\r\n"},
    {"LfAloneWithLf", "a\nb\r\nc\nd\r\n", {"--lf"}, "", "a\r\nb\r\nc\r\nd\r\n"},
    {"Avatar",
     "first\r\nab\x16\x06"
     "A\x16\x06"
     "B\r\n",
     {},
     " (warning: Avatar command byte (22) before the code at line 2, column 4)",
     "first\r\nab\x16@NAME@\x16@CITY@\r\n"},
    {"Sauce",
     "hi \x06"
     "A\r\n\x1a" +
         sauceRecord("Title", "Author"),
     {},
     " (warning: the SAUCE record after the Ctrl-Z is not copied)",
     "hi @NAME@\r\n"},
    {"AllWarnings",
     "a\nb\r\nc\nd\r\n\x16\x06"
     "A\r\n\x1a" +
         sauceRecord("Title", "Author"),
     {},
     " (warnings: 2 lines end in LF alone, try --lf; Avatar command byte (22) before the code at "
     "line 3, column 2; the SAUCE record after the Ctrl-Z is not copied)",
     "a\nb\r\nc\nd\r\n\x16@NAME@\r\n"},
};

class BatchEndings : public Batch, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(BatchEndings, AreReportedWithTheirReason) {
  const EndingCase &ending = GetParam();
  place("A.ANS", ending.source);
  std::vector<std::string> arguments = ending.options;
  arguments.push_back("A.ANS");
  const ProgramRun run = batch(arguments);
  // A case with an output is one that converts, and a case without one must stop. An empty string
  // would still count as an output, so the stopping cases give {} instead.
  if (ending.converted) {
    // Warnings do not change the ending: a file converted with all three of them still gives the
    // status for all converted and counts as converted.
    EXPECT_TRUE(endedWith(run, kAllConverted));
    EXPECT_TRUE(reportIs(run, {"converted: A.ANS" + ending.reported}, countLine(1)));
    EXPECT_TRUE(sameBytes(*ending.converted, contents("converted/A.ANS")));
    return;
  }
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  EXPECT_TRUE(reportIs(run, {"stopped: A.ANS: " + ending.reported}, countLine(0, 1)));
  // A file that stops leaves neither a partial output nor a temporary file.
  EXPECT_EQ(entriesOf(file("converted")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchEndings, ::testing::ValuesIn(kEndings),
                         [](const auto &info) { return std::string(info.param.rule); });

TEST_F(Batch, CountsEveryKindAndGoesOnAfterEach) {
  place("art/A.ANS", kScreen);
  place("art/B.ANS", kLackingCode);
  place("art/C.ANS", "");
  place("art/D.ANS", kOtherScreen);
  place("art/notes.txt", "text\r\n");
  place("art/list.txt", "text\r\n");
  place("more/A.ANS", kOtherScreen);
  const ProgramRun run = batch({"-o", "out", "art", "more/A.ANS"});
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  ASSERT_FALSE(lines.empty());
  // Converted are A.ANS and D.ANS of art, stopped are B.ANS for its code and C.ANS for being
  // empty, failed is more/A.ANS, and skipped are the two text files.
  EXPECT_EQ(lines.back(), countLine(2, 2, 1, 2));
  const std::vector<std::string> expected = {
      "converted: " + shownPath({"art", "A.ANS"}),
      "stopped: " + shownPath({"art", "B.ANS"}) + ": line 2, column 3: Ctrl-K W has no macro",
      "stopped: " + shownPath({"art", "C.ANS"}) +
          ": holds no text (it is empty, or begins with Ctrl-Z)",
      "converted: " + shownPath({"art", "D.ANS"}),
      "skipped: art: 2 other files (.txt)",
  };
  // The lines are looked up one by one, not with reportIs, because the line of the failed file is
  // fixed only at its start and its end.
  for (const std::string &line : expected) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
        << "no line \"" << line << "\" in\n"
        << run.standardOutput;
  }
  // Both A.ANS would be out/A.ANS: the second one given fails. A named
  // file is shown as it was given.
  const std::string second = "failed: more/A.ANS: ";
  const std::string because = " is the output of " + shownPath({"art", "A.ANS"}) + " already";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string &line) {
                            return line.starts_with(second) && line.ends_with(because);
                          }),
            1)
      << run.standardOutput;
  EXPECT_EQ(entriesOf(file("out")), (std::vector<std::string>{"A.ANS", "D.ANS"}));
  // The bytes are those of art/A.ANS. more/A.ANS holds the other screen, so an overwritten output
  // would show here.
  EXPECT_TRUE(sameBytes(kScreenLong, contents("out/A.ANS")));
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("out/D.ANS")));
}

TEST_F(Batch, AFileThatCannotBeOpenedFailsWithTheSystemsMessage) {
  if (skippedOnWindows(not_on_windows::kPermissions)) {
    GTEST_SKIP() << not_on_windows::kPermissions;
  }
  place("A.ANS", kScreen);
  place("B.ANS", kScreen);
  fs::permissions(file("B.ANS"), fs::perms::none);
  RunOptions options;
  options.workingDirectory = directory();
  // The superuser may read a file whatever its permissions say, so the program must run as an
  // ordinary user for B.ANS to be refused.
  options.unprivileged = true;
  // The unprivileged user must reach the folder and write into it.
  fs::permissions(directory(), fs::perms::all);
  const ProgramRun run = runTheBatch({"A.ANS", "B.ANS"}, options);
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  EXPECT_TRUE(reportIs(run, {"converted: A.ANS", "failed: B.ANS: opening B.ANS: Permission denied"},
                       countLine(1, 0, 1)));
  EXPECT_EQ(entriesOf(file("converted")), std::vector<std::string>{"A.ANS"});
}

// Whether the report holds the line of a file that failed: the text up to
// the system's message, then the message of `error`. Windows words its own
// messages (and wine words them otherwise than Windows), so there any
// message after the text counts.
::testing::AssertionResult reportsFailure(const ProgramRun &run, const std::string &beforeMessage,
                                          int error) {
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
    if (programUnderTest().windows) {
      // The line must be longer than the text before the message, so that a failure reported
      // without any message does not pass.
      return line.starts_with(beforeMessage) && line.size() > beforeMessage.size();
    }
    // Elsewhere the whole line must match, with the C library's own words for the error number and
    // nothing after them.
    return line == beforeMessage + std::strerror(error);
  });
  if (found) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no line \"" << beforeMessage << "...\" in\n"
                                       << run.standardOutput;
}

TEST_F(Batch, AnOutputFolderThatCannotBeMadeFailsEveryFile) {
  place("art/A.ANS", kScreen);
  place("art/B.ANS", kOtherScreen);
  const Tree before = tree();
  // The folder nowhere does not exist, and the program makes the output folder but not its
  // parents, so the system answers ENOENT. This is a failure of each file and not a usage error,
  // so both files get their own line.
  const ProgramRun run = batch({"-o", "nowhere/out", "art"});
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  for (const char *name : {"A.ANS", "B.ANS"}) {
    EXPECT_TRUE(reportsFailure(
        run, "failed: " + shownPath({"art", name}) + ": making the folder nowhere/out: ", ENOENT));
  }
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  EXPECT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines.back(), countLine(0, 0, 2));
  EXPECT_EQ(tree(), before);
}

TEST_F(Batch, AMissingNamedFileFailsAtItsOpening) {
  place("A.ANS", kScreen);
  // The missing name comes first, to show that the run goes on to A.ANS after it. It is counted as
  // failed, with the status for some not converted, and is not treated as a mistake in the command
  // line.
  const ProgramRun run = batch({"MISSING.ANS", "A.ANS"});
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  EXPECT_TRUE(reportsFailure(run, "failed: MISSING.ANS: opening MISSING.ANS: ", ENOENT));
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "converted: A.ANS"), lines.end());
  EXPECT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines.back(), countLine(1, 0, 1));
  EXPECT_EQ(entriesOf(file("converted")), std::vector<std::string>{"A.ANS"});
}

// ---- --check writes nothing.

TEST_F(Batch, CheckWritesNothingAndSaysWhatEachFileHolds) {
  place("art/GOOD.ANS", std::string("Hi \x06"
                                    "B \x06"
                                    "B\r\n\x1a") +
                            sauceRecord("Main menu", "Some Artist"));
  place("art/BAD.ANS", kLackingCode);
  const Tree before = tree();
  // Both runs use the same tree. Since --check writes nothing, the second one starts from the same
  // files as the first.
  for (const bool shortForm : {false, true}) {
    std::vector<std::string> arguments = {"--check", "art"};
    if (shortForm) {
      arguments.insert(arguments.begin(), "-s");
    }
    const ProgramRun run = batch(arguments);
    // The status tells what a real run would give: BAD.ANS would stop, so it is not the status for
    // all converted, though nothing was attempted.
    EXPECT_TRUE(endedWith(run, kSomeNotConverted));
    EXPECT_EQ(tree(), before);
    const std::string &shown = run.standardOutput;
    const std::vector<std::string> lines = reportLines(shown);
    for (const char *name : {"GOOD.ANS", "BAD.ANS"}) {
      const std::string header = "check: " + shownPath({"art", name});
      EXPECT_NE(std::find(lines.begin(), lines.end(), header), lines.end())
          << "no line " << header << " in\n"
          << shown;
    }
    // These texts are searched for anywhere in the output, whatever the layout around them. The
    // exact lines are the matter of BatchChecks below.
    for (const char *text :
         {"Ctrl-F B", "Ctrl-K W", "line 2, column 3", "Main menu", "Some Artist"}) {
      EXPECT_NE(shown.find(text), std::string::npos) << text << " is not in\n" << shown;
    }
    // GOOD.ANS holds Ctrl-F B, whose macro differs between the forms. The macro of the form asked
    // for must appear and that of the other must not.
    EXPECT_NE(shown.find(shortForm ? "@MLB@" : "@CITY@"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(shortForm ? "@CITY@" : "@MLB@"), std::string::npos) << shown;
  }
  const ProgramRun good = batch({"--check", "art/GOOD.ANS"});
  EXPECT_TRUE(endedWith(good, kAllConverted));
  EXPECT_EQ(tree(), before);
}

// The block of each file, line by line, as the program lays it out.
struct CheckCase {
  const char *rule;
  std::vector<std::string> options;
  std::string source;
  std::vector<std::string> block; // after "check: A.ANS"
  // The last line of the output. It is written out here because --check says what would happen, in
  // other words than countLine.
  const char *count;
};

// The s at the end applies to the whole joined literal and keeps the NUL in it. There are 24 bytes
// before the Ctrl-Z, and the report calls its place byte 24, so bytes count from 0 there while
// lines and columns count from 1. This string must stand before kChecks, which copies it when the
// program starts.
const std::string kEverythingToCheck = "Hi \x06"
                                       "B \x06"
                                       "B \x06"
                                       "H\0\r\nab\x0b"
                                       "Wcd\nx\r\n\x1a"s +
                                       sauceRecord("Main menu", "Some Artist");

// Ctrl-K W is not among the codes with a macro but has a line of its own, and the result repeats
// its place. The line of Ctrl-F B is at index 2, which kChecks uses for the short form, so a line
// added above it moves that index.
const std::vector<std::string> kEverythingChecked = {
    "  lines: 2 (2 CR LF, 0 CR alone, 0 without a line end)",
    "  LF alone within lines: 1",
    "  code Ctrl-F B: 2 times, becomes @CITY@",
    "  code Ctrl-F H: 1 time, becomes --",
    "  first code without a macro: line 2, column 3: Ctrl-K W",
    "  NUL bytes: 1",
    "  Ctrl-Z: byte 24 (line 3, column 1), 128 bytes after it",
    "  SAUCE: title \"Main menu\", author \"Some Artist\"",
    "  result: would stop: line 2, column 3: Ctrl-K W has no macro",
};

std::vector<std::string> withLine(std::vector<std::string> lines, std::size_t index,
                                  std::string line) {
  // The list is a copy, so kEverythingChecked stays as it is for the long form. The index must lie
  // within the list.
  lines[index] = std::move(line);
  return lines;
}

// Has an LF, a CR LF, a CR and an end without any of them. Without --lf the first line is a, LF,
// b, which makes 3 lines. With --lf the LF ends a line too, which makes 4.
const std::string kEveryLineEnd = "a\nb\r\nc\x06"
                                  "A\rlast";

// With --lf the line about LFs within lines is gone, and they are counted among the line ends
// instead. An empty file still gets its full block, with zeros and none, before the result says
// that it would stop.
const CheckCase kChecks[] = {
    {"EverythingLong", {}, kEverythingToCheck, kEverythingChecked, "0 would convert, 1 would stop"},
    {"EverythingShort",
     {"-s"},
     kEverythingToCheck,
     withLine(kEverythingChecked, 2, "  code Ctrl-F B: 2 times, becomes @MLB@"),
     "0 would convert, 1 would stop"},
    {"LineEnds",
     {},
     kEveryLineEnd,
     {"  lines: 3 (1 CR LF, 1 CR alone, 1 without a line end)", "  LF alone within lines: 1",
      "  code Ctrl-F A: 1 time, becomes @NAME@", "  NUL bytes: 0", "  Ctrl-Z: none",
      "  SAUCE: none", "  result: would convert"},
     "1 would convert"},
    {"LineEndsWithLf",
     {"--lf"},
     kEveryLineEnd,
     {"  lines: 4 (1 CR LF, 1 CR alone, 1 LF alone, 1 without a line end)",
      "  code Ctrl-F A: 1 time, becomes @NAME@", "  NUL bytes: 0", "  Ctrl-Z: none",
      "  SAUCE: none", "  result: would convert"},
     "1 would convert"},
    {"Empty",
     {},
     "",
     {"  lines: 0 (0 CR LF, 0 CR alone, 0 without a line end)", "  LF alone within lines: 0",
      "  codes: none", "  NUL bytes: 0", "  Ctrl-Z: none", "  SAUCE: none",
      "  result: would stop: holds no text (it is empty, or begins with Ctrl-Z)"},
     "0 would convert, 1 would stop"},
};

class BatchChecks : public Batch, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BatchChecks, ShowTheBlockOfEachFile) {
  const CheckCase &check = GetParam();
  place("A.ANS", check.source);
  std::vector<std::string> arguments = check.options;
  arguments.insert(arguments.end(), {"--check", "A.ANS"});
  const ProgramRun run = batch(arguments);
  // The status follows from the block's last line, so a case does not have to state it separately.
  EXPECT_TRUE(endedWith(run, check.block.back() == "  result: would convert" ? kAllConverted
                                                                             : kSomeNotConverted));
  std::vector<std::string> expected = {"check: A.ANS"};
  expected.insert(expected.end(), check.block.begin(), check.block.end());
  expected.emplace_back(check.count);
  // One file gives one block, so the lines are compared in their order, not sorted as in reportIs.
  EXPECT_EQ(reportLines(run.standardOutput), expected);
  // The source is still the sole entry: --check does not even make the folder converted.
  EXPECT_EQ(entries(), std::vector<std::string>{"A.ANS"});
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchChecks, ::testing::ValuesIn(kChecks),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Names as users give them.

struct NameCase {
  const char *rule;
  std::string folder;
  std::string file;
};

// The names beyond ASCII are written as UTF-8 bytes. Some are split after an escape because a
// letter such as e or b would otherwise be read as another hex digit of it.
const NameCase kNames[] = {
    {"Blanks", "my art", "main menu.ANS"},
    {"Umlauts",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     "\xc3\x9c"
     "bersicht.ANS"},
    {"OtherScripts", "\xe6\x97\xa5\xe6\x9c\xac", "\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8e.ans"},
    {"LeadingDashes", "-art", "--menu.ANS"},
};

class BatchNames : public Batch, public ::testing::WithParamInterface<NameCase> {};

TEST_P(BatchNames, AreTakenAndShownAsGiven) {
  const NameCase &name = GetParam();
  // The same file name stands in the folder and beside it, with different screens. The outputs go
  // to different folders, so they do not clash, and their bytes show which source each came from.
  place(name.folder + "/" + name.file, kScreen);
  place(name.file, kOtherScreen);
  // The -- is needed for the names with leading dashes and changes nothing for the others, so all
  // the cases share one command line.
  const ProgramRun run = batch({"--", name.folder, name.file});
  EXPECT_TRUE(endedWith(run, kAllConverted));
  EXPECT_TRUE(reportIs(
      run, {"converted: " + shownPath({name.folder, name.file}), "converted: " + name.file},
      countLine(2)));
  EXPECT_TRUE(sameBytes(kScreenLong, contents(name.folder + "/converted/" + name.file)));
  EXPECT_TRUE(sameBytes(kOtherScreenLong, contents("converted/" + name.file)));
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchNames, ::testing::ValuesIn(kNames),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
