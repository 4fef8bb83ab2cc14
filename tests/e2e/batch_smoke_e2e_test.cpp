// tagshift-batch's promise that nothing is half-written, from outside: a
// file that stops or fails leaves no output and no temporary file, an
// earlier output of its name stays, and the next file goes on. The wider
// cases of the program live in its own end-to-end suite.
#include "e2e/e2e_support.h"
#include "e2e/program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tagshift::e2e {
namespace {

namespace fs = std::filesystem;

// The literal is split after \x06 because a hex escape takes every hex digit that follows: joined,
// \x06A would be read as one escape and the A of the code would be lost. The bytes are Ctrl-F and
// then A, which converts to @NAME@.
constexpr std::string_view kGood = "Hello \x06"
                                   "A\r\n";
constexpr std::string_view kGoodConverted = "Hello @NAME@\r\n";
constexpr std::string_view kMissingCode = "ok\r\nab\x0bk\r\n";

// Runs the program inside a temporary directory. GoogleTest builds a new fixture object for each
// test, so no test sees the files or the converted folder of another.
class BatchSmoke : public ::testing::Test {
protected:
  // The options are taken by value, so filling in the directory leaves the caller's copy alone.
  // With the default directory, relative arguments and the relative names in the expected reports
  // both resolve inside the fixture's directory; a directory set by the caller is kept.
  ProgramRun batch(const std::vector<std::string> &arguments, RunOptions options = {}) const {
    if (options.workingDirectory.empty()) {
      options.workingDirectory = directory_.path();
    }
    return runProgram(TAGSHIFT_BATCH_BINARY, arguments, options);
  }
  const fs::path &directory() const { return directory_.path(); }
  fs::path file(std::string_view name) const { return directory_.path() / name; }
  void put(std::string_view name, std::string_view bytes) const { writeFile(file(name), bytes); }
  // Any temporary file the run left in the output folder.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const std::string &name : entriesOf(file("converted"))) {
      if (name.starts_with(".tagshift-")) {
        found.push_back(name);
      }
    }
    return found;
  }

private:
  TemporaryDirectory directory_;
};

// The file that stops stands between two good ones, so the run has to carry on after it, and the
// one stop is enough for exit status 1.
TEST_F(BatchSmoke, AStoppedFileLeavesTheEarlierOutputAndTheNextFileGoesOn) {
  put("A.ANS", kGood);
  put("B.ANS", kMissingCode);
  put("C.ANS", kGood);
  fs::create_directory(file("converted"));
  // This text could not come from converting B.ANS, so reading it back unchanged later shows that
  // the stopped run did not touch the earlier output.
  put("converted/B.ANS", "from the last run");
  const ProgramRun run = batch({});
  EXPECT_TRUE(endedWith(run, 1));
  EXPECT_EQ(run.standardOutput, "converted: A.ANS\n"
                                "stopped: B.ANS: line 2, column 3: Ctrl-K k has no macro\n"
                                "converted: C.ANS\n"
                                "2 converted, 1 stopped\n");
  EXPECT_EQ(readFile(file("converted/B.ANS")), "from the last run");
  EXPECT_EQ(readFile(file("converted/C.ANS")), kGoodConverted);
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

TEST_F(BatchSmoke, AnOutputNameThatIsAFolderFailsThatFileAlone) {
  put("A.ANS", kGood);
  put("B.ANS", kGood);
  // A folder already holds the output name, so the final replace of converted/A.ANS fails even
  // though A.ANS itself converts. B.ANS then has to succeed in the same output folder.
  fs::create_directories(file("converted/A.ANS"));
  const ProgramRun run = batch({});
  EXPECT_TRUE(endedWith(run, 1));
  EXPECT_EQ(run.standardOutput, "failed: A.ANS: replacing converted/A.ANS: Is a directory\n"
                                "converted: B.ANS\n"
                                "1 converted, 1 failed\n");
  EXPECT_TRUE(fs::is_directory(file("converted/A.ANS")));
  EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// The source is 2000 lines of 18 bytes, 36000 in all, and holds no codes, so its output passes the
// limit of 16384 bytes partway through writing. The output of SMALL.ANS is 14 bytes and fits, so
// the same limit must not stop it.
TEST_F(BatchSmoke, AnOutputPastTheFileSizeLimitIsReportedAndRemoved) {
  put("BIG.ANS", repeated("0123456789abcdef\r\n", 2000));
  put("SMALL.ANS", kGood);
  RunOptions limited;
  limited.fileSizeLimit = 16384;
  const ProgramRun run = batch({}, limited);
  EXPECT_TRUE(endedWith(run, 1));
  EXPECT_EQ(run.standardOutput, "failed: BIG.ANS: writing converted/BIG.ANS: File too large\n"
                                "converted: SMALL.ANS\n"
                                "1 converted, 1 failed\n");
  // An exact listing covers both halves of the promise: neither a cut-off BIG.ANS nor a temporary
  // file may remain beside SMALL.ANS.
  EXPECT_EQ(entriesOf(file("converted")), std::vector<std::string>{"SMALL.ANS"});
}

TEST_F(BatchSmoke, AnOutputFolderThatIsTheSourceFolderIsRefusedBeforeAnythingIsWritten) {
  put("A.ANS", kGood);
  fs::create_directory(file("art"));
  put("art/B.ANS", kGood);
  const DirectoryState before = stateOf(directory());
  // The cases reach the clash in four ways: the source folder left at its default, one folder
  // spelled in two ways (art/../art and art, so comparing the text is not enough), a single source
  // file lying in the output folder, and the default output folder of art holding another named
  // source.
  const struct {
    std::vector<std::string> arguments;
    const char *message;
  } cases[] = {
      {{"-o", "."}, "the output folder . is the source folder ."},
      {{"-o", "art/../art", "art"}, "the output folder art/../art is the source folder art"},
      {{"--output=art", "art/B.ANS"}, "the output folder art holds the source art/B.ANS"},
      {{"art", "art/converted/X.ANS"},
       "the output folder art/converted holds the source art/converted/X.ANS"},
  };
  fs::create_directory(file("art/converted"));
  for (const auto &c : cases) {
    // Names the arguments of the current case in a failure message, as all cases share the
    // assertions below.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramRun run = batch(c.arguments);
    // Status 2 is a refused command line, as against 1 for a run in which some file was not
    // converted. Standard output must stay empty, since no file was begun.
    EXPECT_TRUE(run.exited && run.exitStatus == 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "tagshift-batch: " + std::string(c.message) + "\n");
    EXPECT_EQ(stateOf(directory()), before);
    EXPECT_EQ(entriesOf(file("art")), (std::vector<std::string>{"B.ANS", "converted"}));
  }
}

TEST_F(BatchSmoke, TwoSourcesOfOneOutputNameLeaveTheFirstOutput) {
  fs::create_directory(file("a"));
  fs::create_directory(file("b"));
  put("a/X.ANS", kGood);
  // The bytes differ from kGood, so the content of out/X.ANS tells which of the two sources was
  // kept.
  put("b/X.ANS", "other\r\n");
  // With one output folder, a/X.ANS and b/X.ANS both map to out/X.ANS. The third argument repeats
  // the first source, which must fail too and not be converted again over its own output.
  const ProgramRun run = batch({"-o", "out", "a/X.ANS", "b/X.ANS", "a/X.ANS"});
  EXPECT_TRUE(endedWith(run, 1));
  EXPECT_EQ(run.standardOutput, "converted: a/X.ANS\n"
                                "failed: b/X.ANS: out/X.ANS is the output of a/X.ANS already\n"
                                "failed: a/X.ANS: out/X.ANS is the output of a/X.ANS already\n"
                                "1 converted, 2 failed\n");
  EXPECT_EQ(readFile(file("out/X.ANS")), kGoodConverted);
  EXPECT_EQ(entriesOf(file("out")), std::vector<std::string>{"X.ANS"});
}

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so a
// program that opened it would hang. The FIFO is tried both as a named argument and as an entry
// found in a folder; a skip alone leaves the exit status at 0.
TEST_F(BatchSmoke, AFifoIsSkippedWithoutBeingOpened) {
  put("A.ANS", kGood);
  ASSERT_EQ(mkfifo(file("PIPE.ANS").c_str(), 0600), 0);
  const ProgramRun named = batch({"PIPE.ANS", "A.ANS"});
  EXPECT_TRUE(endedWith(named, 0));
  EXPECT_EQ(named.standardOutput, "skipped: PIPE.ANS: not a file or folder\n"
                                  "converted: A.ANS\n"
                                  "1 converted, 1 skipped\n");
  const ProgramRun listed = batch({"."});
  EXPECT_TRUE(endedWith(listed, 0));
  EXPECT_EQ(listed.standardOutput, "converted: ./A.ANS\n"
                                   "skipped: ./PIPE.ANS: not a file or folder\n"
                                   "1 converted, 1 skipped\n");
}

TEST_F(BatchSmoke, FoldersThatCannotBeReadOrMadeFailTheirFiles) {
  fs::create_directories(file("locked"));
  put("locked/A.ANS", kGood);
  fs::create_directories(file("shut"));
  put("shut/B.ANS", kGood);
  put("shut/C.ANS", kGood);
  // Other users may enter and write to this folder but not read it, so listing it fails and the
  // report has one line for the whole folder. The next folder is the opposite: it can be listed,
  // but converted cannot be made in it, so each of its two files fails by itself. That gives 3
  // failed.
  fs::permissions(file("locked"),
                  fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  fs::permissions(file("shut"),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // The unprivileged user must reach the folders for the permissions to be
  // theirs that stop it.
  fs::permissions(directory(), fs::perms::all);
  RunOptions unprivileged;
  // Root passes over permission bits, and the owner keeps full access here, so only a run as
  // another user meets the denials.
  unprivileged.unprivileged = true;
  const ProgramRun run = batch({"locked", "shut"}, unprivileged);
  fs::permissions(file("locked"), fs::perms::owner_all);
  fs::permissions(file("shut"), fs::perms::owner_all);
  EXPECT_TRUE(endedWith(run, 1));
  EXPECT_EQ(run.standardOutput,
            "failed: locked: listing locked: Permission denied\n"
            "failed: shut/B.ANS: making the folder shut/converted: Permission denied\n"
            "failed: shut/C.ANS: making the folder shut/converted: Permission denied\n"
            "0 converted, 3 failed\n");
}

// Builds a 128-byte record: 7 bytes of mark, a title padded with spaces to 35, an author padded to
// 20, and 66 NUL bytes. "Main menu" has 9 characters and gets 26 spaces. The title must not exceed
// 35 characters nor the author 20, or the unsigned subtraction wraps and building the padding
// throws.
std::string sauceRecord(std::string_view title, std::string_view author) {
  std::string record = "SAUCE00";
  record += std::string(title) + std::string(35 - title.size(), ' ');
  record += std::string(author) + std::string(20 - author.size(), ' ');
  return record + std::string(128 - record.size(), '\0');
}

TEST_F(BatchSmoke, CheckShowsWhatEachFileHoldsAndWritesNothing) {
  // The length 16 is given because the text holds a NUL, at which a plain C string would end. The
  // literals are split before each A for the same reason as in kGood.
  put("MENU.ANS", std::string("\x06"
                              "A\r\nx\x16\x0b"
                              "A\r\n\0b\n\x0b"
                              "H\x1a",
                              16) +
                      sauceRecord("Main menu", "Sysop"));
  put("NEWS.ANS", "ok\r\nab\x0bk\r\n");
  const ProgramRun run = batch({"--check", "-s", "MENU.ANS", "NEWS.ANS"});
  EXPECT_TRUE(endedWith(run, 1));
  // The counts stop at the Ctrl-Z: the 66 NUL bytes inside the SAUCE record are not among the "NUL
  // bytes: 1". Byte 15 counts from zero, as the Ctrl-Z is the sixteenth byte. A file that would
  // stop gives status 1 even though nothing is converted.
  EXPECT_EQ(run.standardOutput, "check: MENU.ANS\n"
                                "  lines: 3 (2 CR LF, 0 CR alone, 1 without a line end)\n"
                                "  LF alone within lines: 1\n"
                                "  code Ctrl-F A: 1 time, becomes @NAME@\n"
                                "  code Ctrl-K A: 1 time, becomes @EDLL@\n"
                                "  code Ctrl-K H: 1 time, becomes @FARA@\n"
                                "  Avatar command byte (22) before a code: line 2, column 3\n"
                                "  NUL bytes: 1\n"
                                "  Ctrl-Z: byte 15 (line 3, column 5), 128 bytes after it\n"
                                "  SAUCE: title \"Main menu\", author \"Sysop\"\n"
                                "  result: would convert\n"
                                "check: NEWS.ANS\n"
                                "  lines: 2 (2 CR LF, 0 CR alone, 0 without a line end)\n"
                                "  LF alone within lines: 0\n"
                                "  codes: none\n"
                                "  first code without a macro: line 2, column 3: Ctrl-K k\n"
                                "  NUL bytes: 0\n"
                                "  Ctrl-Z: none\n"
                                "  SAUCE: none\n"
                                "  result: would stop: line 2, column 3: Ctrl-K k has no macro\n"
                                "1 would convert, 1 would stop\n");
  EXPECT_FALSE(fs::exists(file("converted")));
  // Converting the first file warns of what --check showed.
  const ProgramRun converted = batch({"MENU.ANS"});
  EXPECT_EQ(converted.standardOutput,
            "converted: MENU.ANS (warnings: 1 line ends in LF alone, try --lf; Avatar command "
            "byte (22) before the code at line 2, column 3; the SAUCE record after the Ctrl-Z "
            "is not copied)\n"
            "1 converted\n");
}

} // namespace
} // namespace tagshift::e2e
