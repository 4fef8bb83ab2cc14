// What only the Windows build has: files that another Windows program holds
// open, drive letters with a current directory each, and the command tail
// that Windows hands over as typed. They run against tagshift.exe under
// wine and skip against the Linux build.
#include "e2e_support.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;
using namespace error_location;
using namespace error_text;

constexpr std::string_view kSource = "\x1b[0mkept \x06"
                                     "A\r\n";
constexpr std::string_view kSourceConverted = "\x1b[0mkept @NAME@\r\n";
constexpr std::string_view kOldDestination = "old destination\r\n";
constexpr auto kHelperTimeLimit = std::chrono::seconds(20);

bool skippedOnLinux() {
  return !programUnderTest().windows;
}
constexpr const char *kWindowsOnly = "a case for the Windows build";

// A pipe whose two ends the test process keeps from its children.
struct Pipe {
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      test_support::throwSystemError("pipe2");
    }
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeEnd(readEnd);
    closeEnd(writeEnd);
  }
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;

  static void closeEnd(int &fd) {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }

  int readEnd = -1;
  int writeEnd = -1;
};

// The first line that `fd` brings before the deadline, or what came until
// it ended.
std::string firstLineFrom(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
      break;
    }
    char block[256];
    const ssize_t count = read(fd, block, sizeof block);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    text.append(block, static_cast<std::size_t>(count));
  }
  return text;
}

// A second Windows program, under the same wineserver, that holds a file
// open (tests/windows/hold_file.cpp) for as long as the object lives.
class HeldFile {
public:
  HeldFile(const fs::path &directory, const std::vector<std::string> &holding) {
    const CommandLine command(windowsHelperCommand("hold_file.exe", holding));
    const std::string folder = directory.string();
    test_support::ChildSetup setup;
    child_ = fork();
    if (child_ < 0) {
      test_support::throwSystemError("fork");
    }
    if (child_ == 0) {
      if (setsid() < 0 || chdir(folder.c_str()) != 0 || dup2(input_.readEnd, STDIN_FILENO) < 0 ||
          dup2(output_.writeEnd, STDOUT_FILENO) < 0) {
        setup.fail("setting up hold_file.exe");
      }
      execv(command.binary(), command.argv());
      setup.fail("exec");
    }
    Pipe::closeEnd(input_.readEnd);
    Pipe::closeEnd(output_.writeEnd);
    setup.awaitStart(child_, "hold_file.exe");
    const std::string line =
        firstLineFrom(output_.readEnd, std::chrono::steady_clock::now() + kHelperTimeLimit);
    if (!line.starts_with("holding ")) {
      release();
      throw std::runtime_error("hold_file.exe does not hold the file (" + describe(ending_) +
                               "): " + line);
    }
  }
  ~HeldFile() { release(); }
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;

  // Tells a helper started with a number of milliseconds to let the file
  // go that long from now.
  void letGo() const {
    const char byte = '\n';
    if (write(input_.writeEnd, &byte, 1) != 1) {
      test_support::throwSystemError("write");
    }
  }

private:
  static std::string describe(const test_support::Ending &ending) {
    std::ostringstream text;
    text << ending;
    return text.str();
  }

  // Ends the helper's input, which lets it close the file and end.
  void release() {
    if (child_ < 0) {
      return;
    }
    Pipe::closeEnd(input_.writeEnd);
    const auto deadline = std::chrono::steady_clock::now() + kHelperTimeLimit;
    while (!test_support::reap(child_, false, ending_)) {
      if (std::chrono::steady_clock::now() > deadline) {
        test_support::killGroup(child_);
        test_support::reap(child_, true, ending_);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child_ = -1;
  }

  Pipe input_;
  Pipe output_;
  pid_t child_ = -1;
  test_support::Ending ending_;
};

// ---- Sharing: the source is opened for reading with others allowed to
// read only, the destination for writing with no sharing, as DOS's file
// sharing did.

struct SharingCase {
  const char *rule;
  const char *heldFile;
  // hold_file.exe's access, share mode and, if any, "lock".
  std::vector<std::string> holding;
  // The report the run ends with; unset: the conversion succeeds.
  std::optional<Report> report;
  Phase phase = Phase::Opening;
  // What WELCOME.CVT holds after a refused run.
  std::string_view refusedDestination = kOldDestination;
  // Why wine cannot show the case, where it is not Windows.
  const char *notUnderWine = nullptr;
};

const SharingCase kSharing[] = {
    {.rule = "SourceHeldByAWriterIsASharingViolation",
     .heldFile = "WELCOME.ANS",
     .holding = {"write", "readwrite"},
     .report = Report{kPermissionDenied, kOpenSource}},
    {.rule = "SourceHeldByAReaderThatSharesNothingIsASharingViolation",
     .heldFile = "WELCOME.ANS",
     .holding = {"read", "none"},
     .report = Report{kPermissionDenied, kOpenSource}},
    {.rule = "SourceHeldByAReaderThatLetsOthersReadIsShared",
     .heldFile = "WELCOME.ANS",
     .holding = {"read", "read"},
     .report = std::nullopt},
    {.rule = "DestinationHeldByAReaderIsASharingViolationAndIsNotCut",
     .heldFile = "WELCOME.CVT",
     .holding = {"read", "readwrite"},
     .report = Report{kPermissionDenied, kOpenDestination}},
    {.rule = "DestinationHeldByAWriterIsASharingViolationAndIsNotCut",
     .heldFile = "WELCOME.CVT",
     .holding = {"write", "readwrite"},
     .report = Report{kPermissionDenied, kOpenDestination}},
    // The source opens, but its first read meets the other program's lock;
    // the destination, held by then, is closed as at every stop.
    {.rule = "SourceLockedByAnotherProgramFailsItsRead",
     .heldFile = "WELCOME.ANS",
     .holding = {"readwrite", "readwrite", "lock"},
     .report = Report{kPermissionDenied, kReadSource},
     .phase = Phase::Converting,
     .refusedDestination = "",
     .notUnderWine = "wine lets a read into a range that another handle has locked "
                     "exclusively; Windows refuses it with a lock violation"},
};

class WindowsSharing : public ::testing::TestWithParam<SharingCase>, public ProgramTest {};

TEST_P(WindowsSharing, OtherProgramsHoldingTheFilesAreRespected) {
  const SharingCase &testCase = GetParam();
  if (skippedOnLinux()) {
    GTEST_SKIP() << kWindowsOnly;
  }
  if (testCase.notUnderWine != nullptr) {
    GTEST_SKIP() << testCase.notUnderWine;
  }
  put("WELCOME.ANS", kSource);
  put("WELCOME.CVT", kOldDestination);
  const HeldFile held(directory(), [&] {
    std::vector<std::string> words = testCase.holding;
    words.insert(words.begin() + 2, testCase.heldFile);
    return words;
  }());
  const ProgramRun run = this->run({"LF", "WELCOME"});
  if (testCase.report.has_value()) {
    EXPECT_TRUE(endedWith(run, kRunTimeError));
    const std::string expected =
        testCase.phase == Phase::Opening
            ? screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", *testCase.report)
            : screen::failedConverting("WELCOME.ANS", "WELCOME.CVT", *testCase.report);
    EXPECT_TRUE(sameBytes(expected, run.standardOutput));
    EXPECT_TRUE(sameBytes(testCase.refusedDestination, contents("WELCOME.CVT")));
  } else {
    EXPECT_TRUE(endedWith(run, kDone));
    EXPECT_TRUE(sameBytes(kSourceConverted, contents("WELCOME.CVT")));
  }
  EXPECT_TRUE(sameBytes(kSource, contents("WELCOME.ANS")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WELCOME.ANS", "WELCOME.CVT"}));
}

INSTANTIATE_TEST_SUITE_P(e2e, WindowsSharing, ::testing::ValuesIn(kSharing),
                         [](const auto &info) { return std::string(info.param.rule); });

// Waits until the file holds `text`, or the deadline passes.
bool awaitTextIn(const fs::path &file, std::string_view text,
                 std::chrono::steady_clock::time_point deadline) {
  while (readFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A virus scanner or the search indexer that looks into the destination for
// a moment: the run waits for it to let go rather than give up at once.
// The holder lets go a little after the run has named its files, which it
// does just before it opens them, so that the first open meets the holder
// and only a later one can succeed. (A holder that holds on is refused
// with 70, the destination untouched, above.)
TEST(WindowsSharingForAMoment, ADestinationHeldForAMomentIsWaitedFor) {
  if (skippedOnLinux()) {
    GTEST_SKIP() << kWindowsOnly;
  }
  const TemporaryDirectory board;
  const TemporaryDirectory screen;
  writeFile(board.path() / "WELCOME.ANS", kSource);
  writeFile(board.path() / "WELCOME.CVT", kOldDestination);
  const HeldFile indexer(board.path(), {"read", "readwrite", "WELCOME.CVT", "30"});
  const Invocation invocation = invocationOf({"LF", "WELCOME"});
  RunOptions options;
  options.workingDirectory = board.path();
  options.environment = invocation.environment;
  options.standardOutput = OutputChannel::File;
  options.outputFile = screen.path() / "screen.txt";
  RunningProgram program(invocation.words, options);
  const bool named = awaitTextIn(options.outputFile, "to WELCOME.CVT\r\n",
                                 std::chrono::steady_clock::now() + kHelperTimeLimit);
  indexer.letGo();
  const ProgramRun run = program.wait();
  ASSERT_TRUE(named) << readFile(options.outputFile);
  EXPECT_TRUE(endedWith(run, kDone)) << readFile(options.outputFile);
  EXPECT_TRUE(sameBytes(kSourceConverted, readFile(board.path() / "WELCOME.CVT")));
}

// ---- Standard output that a POSIX shell around wine redirects into the
// source or the destination: wine hands the program the shell's
// descriptor, which holds no share mode that an open could meet, so the
// file's identity alone tells it, and it is refused as on Linux. (cmd's
// redirections are OutputIntoSource and OutputIntoDestination.)

struct ShellRedirectionCase {
  const char *rule;
  const char *redirectedInto;
  bool append; // >> rather than >
  std::string_view failedOpen;
};

const ShellRedirectionCase kShellRedirections[] = {
    {"IntoTheSourceEmptied", "WELCOME.ANS", false, kOpenSource},
    {"IntoTheSourceAppendedTo", "WELCOME.ANS", true, kOpenSource},
    {"IntoTheDestinationEmptied", "WELCOME.CVT", false, kOpenDestination},
    {"IntoTheDestinationAppendedTo", "WELCOME.CVT", true, kOpenDestination},
};

class WindowsOutputFromAPosixShell : public ::testing::TestWithParam<ShellRedirectionCase>,
                                     public ProgramTest {};

TEST_P(WindowsOutputFromAPosixShell, IsRefusedAsOnLinux) {
  const ShellRedirectionCase &testCase = GetParam();
  if (skippedOnLinux()) {
    GTEST_SKIP() << kWindowsOnly;
  }
  put("WELCOME.ANS", kSource);
  put("WELCOME.CVT", kOldDestination);
  const bool intoTheSource = std::string_view(testCase.redirectedInto) == "WELCOME.ANS";
  const std::string before = contents(testCase.redirectedInto);
  const Invocation invocation = invocationOf({"LF", "WELCOME"});
  RunOptions options;
  options.workingDirectory = directory();
  options.environment = invocation.environment;
  options.standardOutput = OutputChannel::File;
  options.outputFile = file(testCase.redirectedInto);
  options.appendToOutputFile = testCase.append;
  const ProgramRun run = runProgram(invocation.words, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  const std::string kept = testCase.append ? before : "";
  EXPECT_TRUE(sameBytes(kept + screen::failedOpening("WELCOME.ANS", "WELCOME.CVT",
                                                     {kPathFileAccess, testCase.failedOpen}),
                        contents(testCase.redirectedInto)));
  EXPECT_TRUE(sameBytes(intoTheSource ? kOldDestination : kSource,
                        contents(intoTheSource ? "WELCOME.CVT" : "WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, WindowsOutputFromAPosixShell, ::testing::ValuesIn(kShellRedirections),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Drive letters: every letter is a real drive with a current
// directory of its own.

class WindowsDrives : public ::testing::Test, public ProgramTest {
protected:
  void SetUp() override {
    if (skippedOnLinux()) {
      GTEST_SKIP() << kWindowsOnly;
    }
  }
};

// Under wine the test's directory is on drive Z:, the Linux root.
TEST_F(WindowsDrives, TheCurrentDriveByItsLetterIsTheCurrentDirectory) {
  put("WEL.ANS", kSource);
  const ProgramRun run = this->run({"LF", "z:wel"});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("Z:WEL.ANS", "Z:WEL.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(kSourceConverted, contents("WEL.CVT")));
}

// cmd keeps each drive's current directory; C:WEL is WEL there, not in the
// current directory on drive Z:. The folder's name is long on purpose: wine
// 8.0's GetFullPathNameW("C:"), asked only for the length it needs (no
// buffer), faults when drive C:'s directory is longer than 21 characters,
// so the program asks with a buffer from the start.
TEST_F(WindowsDrives, AnotherDriveHasItsOwnCurrentDirectory) {
  const TemporaryDirectory onDriveC(driveCFolder(), "TagshiftDriveCurrentDirectory");
  writeFile(onDriveC.path() / "WEL.ANS", kSource);
  put("WEL.ANS", "the file on the current drive\r\n");
  RunOptions options;
  options.workingDirectory = directory();
  const std::string driveDirectory = "C:\\" + onDriveC.path().filename().string();
  const ProgramRun run = runTheProgram({"LF", "C:WEL"}, options, {driveDirectory});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("C:WEL.ANS", "C:WEL.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(kSourceConverted, readFile(onDriveC.path() / "WEL.CVT")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEL.ANS"}));
}

TEST_F(WindowsDrives, ADriveThatDoesNotExistIsUnavailable) {
  const char letter = absentDriveLetter();
  ASSERT_NE(letter, '\0') << "the wine prefix maps every drive letter";
  put("WEL.ANS", kSource);
  const std::string base = std::string(1, letter) + ":WEL";
  const ProgramRun run = this->run({"LF", base});
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(
      screen::failedOpening(base + ".ANS", base + ".CVT", {kDeviceUnavailable, kResolveName}),
      run.standardOutput));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEL.ANS"}));
}

// ---- The command tail as Windows hands it over: the blank after the
// program's name counts in its 126 characters, as in DOS.

std::string tailOfLength(std::size_t length, std::string_view ending) {
  return "XF " + std::string(length - 3 - ending.size(), 'A') + std::string(ending);
}

struct TailCase {
  const char *rule;
  std::string typed; // after the blank that follows the program's name
  std::string expectedOutput;
  int expectedStatus;
};

const TailCase kTails[] = {
    {"LongestTailEndingInHelpShowsHelp", tailOfLength(125, "HELP"), screen::helpScreen(), kDone},
    {"TailIsCutAfter126CharactersWithTheBlank", tailOfLength(126, "HELP"),
     screen::commandLineMessage(screen::kUsageLine), kRefused},
};

class WindowsCommandTail : public ::testing::TestWithParam<TailCase>, public ProgramTest {};

TEST_P(WindowsCommandTail, IsCutAsDosCutIt) {
  const TailCase &testCase = GetParam();
  if (skippedOnLinux()) {
    GTEST_SKIP() << kWindowsOnly;
  }
  const ProgramRun run = this->run({testCase.typed});
  EXPECT_TRUE(endedWith(run, testCase.expectedStatus));
  EXPECT_TRUE(sameBytes(testCase.expectedOutput, run.standardOutput));
  EXPECT_TRUE(entries().empty());
}

INSTANTIATE_TEST_SUITE_P(e2e, WindowsCommandTail, ::testing::ValuesIn(kTails),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
