// Failures a real file system gives, each ending in the run-time error
// report with its exact line and exit status 3.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;

namespace fs = std::filesystem;
using namespace error_location;
using namespace error_text;

constexpr std::size_t kLongestString = 32767;
constexpr std::string_view kSource = "\x1b[0mkept \x06"
                                     "A\r\n";
constexpr std::string_view kNameCode = "\x06"
                                       "A";
constexpr std::string_view kSourceConverted = "\x1b[0mkept @NAME@\r\n";

void putSource(const fs::path &directory) {
  writeFile(directory / "WELCOME.ANS", kSource);
}

// A line of `length` bytes with the one line before it.
std::string sourceWithLineOf(std::size_t length, std::string_view lineEnd) {
  return std::string(kSource) + std::string(length, 'x') + std::string(lineEnd);
}

// A line whose conversion is `convertedLength` bytes long: each Ctrl-F A
// grows into the six bytes of "@NAME@".
std::string lineConvertingTo(std::size_t convertedLength) {
  const std::size_t codes = convertedLength / 6;
  return std::string(convertedLength - 6 * codes, 'x') + repeated(kNameCode, codes);
}

std::string convertedLineOf(std::size_t convertedLength) {
  const std::size_t codes = convertedLength / 6;
  return std::string(convertedLength - 6 * codes, 'x') + repeated("@NAME@", codes);
}

struct RunTimeErrorCase {
  const char *rule;
  void (*prepare)(const fs::path &directory);
  std::vector<std::string> arguments;
  Phase phase;
  Report report;
  // The base name as the screen shows it, when that is not the second
  // argument as typed.
  const char *shownBaseName = nullptr;
  // What WELCOME.CVT holds afterwards; unset: every entry stays as it was.
  std::optional<std::string> destination = std::nullopt;
  std::optional<unsigned> openFileLimit = std::nullopt;
  // Run as an unprivileged user: permissions refuse nothing to the superuser.
  bool unprivileged = false;
  std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
  bool standardInputClosed = false;
  // Why the case cannot run against the Windows build, if it cannot.
  const char *notOnWindows = nullptr;
};

// Standard input, output and error, and the source: no descriptor is left
// for the destination.
constexpr unsigned kRoomForTheSourceOnly = 4;
// With standard input closed the loader has one descriptor to load the
// libraries with; the program then gives descriptor 0 to /dev/null, and
// none is left for the source.
constexpr unsigned kNoRoomForTheSource = 3;

// An old destination whose mode lets nobody write it.
void putWriteProtectedDestination(const fs::path &directory) {
  putSource(directory);
  writeFile(directory / "WELCOME.CVT", "old destination\r\n");
  fs::permissions(directory / "WELCOME.CVT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Lines enough to fill several write buffers.
std::string manySourceLines() {
  return repeated(kSource, 100);
}

// What a file-size limit lets the destination keep: exactly the bytes that
// the system took before the limit.
constexpr std::uint64_t kFileSizeLimit = 1000;

const RunTimeErrorCase kRunTimeErrors[] = {
    {.rule = "MissingSourceLeavesNoDestination",
     .prepare = [](const fs::path &) {},
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kFileNotFound, kOpenSource}},
    {.rule = "DirectoryNamedLikeTheSource",
     .prepare = [](const fs::path &d) { fs::create_directory(d / "WELCOME.ANS"); },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenSource}},
    {.rule = "DirectoryNamedLikeTheDestination",
     .prepare =
         [](const fs::path &d) {
           putSource(d);
           fs::create_directory(d / "WELCOME.CVT");
         },
     .arguments = {"SF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenDestination}},
    {.rule = "DestinationSymlinkToTheSourceLeavesTheSourceAlone",
     .prepare =
         [](const fs::path &d) {
           putSource(d);
           fs::create_symlink("WELCOME.ANS", d / "WELCOME.CVT");
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenDestination},
     .notOnWindows = not_on_windows::kSymbolicLinks},
    {.rule = "DestinationHardLinkToTheSourceLeavesTheSourceAlone",
     .prepare =
         [](const fs::path &d) {
           putSource(d);
           fs::create_hard_link(d / "WELCOME.ANS", d / "WELCOME.CVT");
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenDestination}},
    // A name that begins with a backslash starts at the host's root, not in
    // the current directory, which holds a file of that name.
    {.rule = "BackslashStartsAtTheRoot",
     .prepare = [](const fs::path &d) { writeFile(d / "Q7Z.ANS", kSource); },
     .arguments = {"LF", "C:\\Q7Z"},
     .phase = Phase::Opening,
     .report = {kFileNotFound, kOpenSource}},
    {.rule = "OutOfFileHandlesForTheSource",
     .prepare = putSource,
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kFileNotFound, kOpenSource},
     .openFileLimit = kNoRoomForTheSource,
     .standardInputClosed = true,
     .notOnWindows = not_on_windows::kResourceLimits},
    {.rule = "OutOfFileHandlesForTheDestination",
     .prepare = putSource,
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kTooManyFiles, kOpenDestination},
     .openFileLimit = kRoomForTheSourceOnly,
     .notOnWindows = not_on_windows::kResourceLimits},
    {.rule = "UnreadableSource",
     .prepare =
         [](const fs::path &d) {
           putSource(d);
           fs::permissions(d / "WELCOME.ANS", fs::perms::none);
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenSource},
     .unprivileged = true,
     .notOnWindows = not_on_windows::kPermissions},
    // A mode that lets nobody write is the read-only attribute: the file is
    // kept whoever runs the program, the superuser too.
    {.rule = "WriteProtectedDestination",
     .prepare = putWriteProtectedDestination,
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenDestination}},
    {.rule = "WriteProtectedDestinationForAnUnprivilegedUser",
     .prepare = putWriteProtectedDestination,
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Opening,
     .report = {kPathFileAccess, kOpenDestination},
     .unprivileged = true,
     .notOnWindows = not_on_windows::kPermissions},
    {.rule = "MissingDirectoryInTheName",
     .prepare = [](const fs::path &) {},
     .arguments = {"LF", "NODIR\\X"},
     .phase = Phase::Opening,
     .report = {kPathNotFound, kResolveName}},
    {.rule = "FileWhereTheNameHasADirectory",
     .prepare = [](const fs::path &d) { writeFile(d / "NODIR", "a file\r\n"); },
     .arguments = {"LF", "NODIR/X"},
     .phase = Phase::Opening,
     .report = {kPathNotFound, kResolveName}},
    {.rule = "OtherDriveLetter",
     .prepare = putSource,
     .arguments = {"LF", "D:WEL"},
     .phase = Phase::Opening,
     .report = {kDeviceUnavailable, kResolveName},
     .notOnWindows = not_on_windows::kDriveLetters},
    {.rule = "EmptyBaseName",
     .prepare = putSource,
     .arguments = {"LF", ""},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "EmptyBaseNameInOneArgument",
     .prepare = putSource,
     .arguments = {"LF "},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName},
     .shownBaseName = ""},
    {.rule = "CharacterTheCodePageLacks",
     .prepare = [](const fs::path &d) { writeFile(d / "a€b.ans", kSource); },
     .arguments = {"LF", "a€b"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName},
     .shownBaseName = "A\x1a"
                      "B"},
    {.rule = "ArgumentThatIsNotUtf8",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "a\xff"
                         "b.ans",
                     kSource);
         },
     .arguments = {"LF", "a\xff"
                         "b"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName},
     .shownBaseName = "A\x1a"
                      "B"},
    // U+10FFFF, the last code point there is: one character, which the
    // code page lacks.
    {.rule = "LastCodePointInTheName",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "a\xf4\x8f\xbf\xbf"
                         "b.ans",
                     kSource);
         },
     .arguments = {"LF", "a\xf4\x8f\xbf\xbf"
                         "b"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName},
     .shownBaseName = "A\x1a"
                      "B"},
    // The tail is taken as typed: quotes are part of the name, which they
    // make invalid, and do not name WEL.
    {.rule = "QuotesInTheNameAreTakenAsTyped",
     .prepare = [](const fs::path &d) { writeFile(d / "WEL.ANS", kSource); },
     .arguments = {"LF", "\"WEL\""},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "PlusSignInTheName",
     .prepare = [](const fs::path &d) { writeFile(d / "A+B.ANS", kSource); },
     .arguments = {"LF", "A+B"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "WildcardInTheName",
     .prepare = [](const fs::path &d) { writeFile(d / "A*B.ANS", kSource); },
     .arguments = {"LF", "A*B"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "QuestionMarkInsideTheName",
     .prepare = [](const fs::path &d) { writeFile(d / "A?B.ANS", kSource); },
     .arguments = {"LF", "A?B"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "ColonNotAfterADriveLetter",
     .prepare = putSource,
     .arguments = {"LF", "AB:C"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "ComponentBeginningWithADot",
     .prepare = putSource,
     .arguments = {"LF", "SUB\\"},
     .phase = Phase::Opening,
     .report = {kBadFileName, kResolveName}},
    {.rule = "EmptySourceLeavesAnEmptyDestination",
     .prepare = [](const fs::path &d) { writeFile(d / "WELCOME.ANS", ""); },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kInputPastEnd, kReadLine},
     .destination = ""},
    {.rule = "SourceBeginningWithCtrlZLeavesAnEmptyDestination",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "WELCOME.ANS", "\x1a"
                                        "after\r\n");
         },
     .arguments = {"SF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kInputPastEnd, kReadLine},
     .destination = ""},
    {.rule = "SourceLineOfTheLongestStringKeepsTheLinesBefore",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "WELCOME.ANS", sourceWithLineOf(kLongestString, "\r\n"));
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kIllegalFunctionCall, kReadLine},
     .destination = std::string(kSourceConverted)},
    {.rule = "LastSourceLineOfTheLongestStringWithoutLineEnd",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "WELCOME.ANS", sourceWithLineOf(kLongestString, ""));
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kIllegalFunctionCall, kReadLine},
     .destination = std::string(kSourceConverted)},
    {.rule = "OutputLineBeyondTheLongestStringKeepsTheLinesBefore",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "WELCOME.ANS",
                     std::string(kSource) + lineConvertingTo(kLongestString + 1) + "\r\nafter\r\n");
         },
     .arguments = {"SF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kIllegalFunctionCall, kJoinText},
     .destination = std::string(kSourceConverted)},
    {.rule = "FullDiskAtTheClose",
     .prepare =
         [](const fs::path &d) {
           putSource(d);
           fs::create_symlink("/dev/full", d / "WELCOME.CVT");
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kDiskFull, kWriteDestination},
     .notOnWindows = not_on_windows::kDeviceFiles},
    {.rule = "FileSizeLimitKeepsExactlyTheAcceptedBytes",
     .prepare = [](const fs::path &d) { writeFile(d / "WELCOME.ANS", manySourceLines()); },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kDiskFull, kWriteDestination},
     .destination = repeated(kSourceConverted, 100).substr(0, kFileSizeLimit),
     .fileSizeLimit = kFileSizeLimit,
     .notOnWindows = not_on_windows::kResourceLimits},
    {.rule = "FullDiskWhileConverting",
     .prepare =
         [](const fs::path &d) {
           writeFile(d / "WELCOME.ANS", sourceWithLineOf(3000, "\r\n") + "more\r\n");
           fs::create_symlink("/dev/full", d / "WELCOME.CVT");
         },
     .arguments = {"LF", "WELCOME"},
     .phase = Phase::Converting,
     .report = {kDiskFull, kWriteDestination},
     .notOnWindows = not_on_windows::kDeviceFiles},
};

class RunTimeErrors : public ::testing::TestWithParam<RunTimeErrorCase>, public ProgramTest {};

TEST_P(RunTimeErrors, ReportTheErrorAndKeepWhatWasWritten) {
  const RunTimeErrorCase &testCase = GetParam();
  if (skippedOnWindows(testCase.notOnWindows)) {
    GTEST_SKIP() << testCase.notOnWindows;
  }
  if (testCase.openFileLimit.has_value() && kUnderSanitizers) {
    // AddressSanitizer's start-up moves a descriptor it opens above 2 and
    // loops when it cannot; UndefinedBehaviorSanitizer's vptr check probes
    // memory through a pipe and reports a false bad type when it cannot
    // make one. The injected EMFILE and ENFILE failures (tests/fault) take
    // the program down the same paths under the sanitizers.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
  }
  testCase.prepare(directory());
  if (testCase.unprivileged) {
    // The unprivileged user must reach the files to be refused by them.
    fs::permissions(directory(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
  }
  const DirectoryState before = stateOf(directory());
  RunOptions options;
  options.workingDirectory = directory();
  options.openFileLimit = testCase.openFileLimit;
  options.unprivileged = testCase.unprivileged;
  options.fileSizeLimit = testCase.fileSizeLimit;
  options.standardInputClosed = testCase.standardInputClosed;
  const ProgramRun run = runTheProgram(testCase.arguments, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  const std::string base =
      testCase.shownBaseName != nullptr ? testCase.shownBaseName : testCase.arguments.at(1);
  const std::string expectedOutput =
      testCase.phase == Phase::Opening
          ? screen::failedOpening(base + ".ANS", base + ".CVT", testCase.report)
          : screen::failedConverting(base + ".ANS", base + ".CVT", testCase.report);
  EXPECT_TRUE(sameBytes(expectedOutput, run.standardOutput));
  DirectoryState after = stateOf(directory());
  if (testCase.destination.has_value()) {
    ASSERT_EQ(after.regularFiles.count("WELCOME.CVT"), 1U) << "no destination file";
    EXPECT_TRUE(sameBytes(*testCase.destination, after.regularFiles["WELCOME.CVT"]));
    after.regularFiles.erase("WELCOME.CVT");
    std::erase(after.names, "WELCOME.CVT");
  }
  EXPECT_EQ(before, after) << "the run changed other files or created new ones";
}

INSTANTIATE_TEST_SUITE_P(e2e, RunTimeErrors, ::testing::ValuesIn(kRunTimeErrors),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Standard output redirected into the destination: the screen's texts
// would land among the converted lines, so the destination is refused as
// one that is the source under another name is, before anything in it is
// cut. What the shell's redirection left there stays, and the report is
// written after it. On Windows the redirection is a holder of the file
// like any other, and the destination's open, which shares nothing, meets
// it: a sharing violation.

struct OutputIntoDestinationCase {
  const char *rule;
  bool append; // >> rather than >
  std::string_view kept;
};

const OutputIntoDestinationCase kOutputIntoDestination[] = {
    {"Emptied", false, ""},
    {"AppendedTo", true, "old destination\r\n"},
};

class OutputIntoDestination : public ::testing::TestWithParam<OutputIntoDestinationCase>,
                              public ProgramTest {};

TEST_P(OutputIntoDestination, IsRefusedBeforeAnythingIsCut) {
  const OutputIntoDestinationCase &testCase = GetParam();
  putSource(directory());
  put("WELCOME.CVT", "old destination\r\n");
  RunOptions options;
  options.workingDirectory = directory();
  options.standardOutput = OutputChannel::File;
  options.outputFile = file("WELCOME.CVT");
  options.appendToOutputFile = testCase.append;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  const std::string_view refusal = programUnderTest().windows ? kPermissionDenied : kPathFileAccess;
  EXPECT_TRUE(
      sameBytes(std::string(testCase.kept) + screen::failedOpening("WELCOME.ANS", "WELCOME.CVT",
                                                                   {refusal, kOpenDestination}),
                contents("WELCOME.CVT")));
  EXPECT_TRUE(sameBytes(kSource, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, OutputIntoDestination, ::testing::ValuesIn(kOutputIntoDestination),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Standard output redirected into the source: the program would
// convert the screen's texts with it (>>), or its own texts alone (>, which
// has emptied the source). The source is refused as soon as it is open,
// before the destination is made; what the shell's redirection left in it
// stays, and the report is written after it. On Windows cmd's redirection
// holds the file for writing, and the source's open, which lets nobody
// write, meets it: a sharing violation.

const OutputIntoDestinationCase kOutputIntoSource[] = {
    {"Emptied", false, ""},
    {"AppendedTo", true, kSource},
};

class OutputIntoSource : public ::testing::TestWithParam<OutputIntoDestinationCase>,
                         public ProgramTest {};

TEST_P(OutputIntoSource, IsRefusedBeforeTheDestinationIsMade) {
  const OutputIntoDestinationCase &testCase = GetParam();
  putSource(directory());
  RunOptions options;
  options.workingDirectory = directory();
  options.standardOutput = OutputChannel::File;
  options.outputFile = file("WELCOME.ANS");
  options.appendToOutputFile = testCase.append;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  const std::string_view refusal = programUnderTest().windows ? kPermissionDenied : kPathFileAccess;
  EXPECT_TRUE(
      sameBytes(std::string(testCase.kept) +
                    screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", {refusal, kOpenSource}),
                contents("WELCOME.ANS")));
  EXPECT_EQ(entries(), std::vector<std::string>{"WELCOME.ANS"});
}

INSTANTIATE_TEST_SUITE_P(e2e, OutputIntoSource, ::testing::ValuesIn(kOutputIntoSource),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- A run stopped by one failure whose destination then fails to close:
// the limit on the file's size lets the buffers written while converting
// through and cuts the last one, written at the close, 5 bytes short. The
// first failure shows as it would alone, the close's report under it.

constexpr std::size_t kLinesBeforeTheStop = 40; // 680 bytes: one buffer, and 168 at the close
constexpr std::size_t kShortByAtTheClose = 5;

struct FailedCloseCase {
  const char *rule;
  std::string source;
  // What the run shows before the close's report.
  std::string (*stop)();
};

const FailedCloseCase kFailedCloses[] = {
    {"AfterATranslationError",
     repeated(kSource, kLinesBeforeTheStop) + "no \x0b"
                                              "W\r\n",
     [] { return screen::translationError("WELCOME.ANS", "WELCOME.CVT"); }},
    {"AfterALineOfTheLongestString",
     repeated(kSource, kLinesBeforeTheStop) + std::string(kLongestString, 'x') + "\r\n",
     [] {
       return screen::failedConverting("WELCOME.ANS", "WELCOME.CVT",
                                       {kIllegalFunctionCall, kReadLine});
     }},
};

class FailedCloseAfterAStop : public ::testing::TestWithParam<FailedCloseCase>,
                              public ProgramTest {};

TEST_P(FailedCloseAfterAStop, IsReportedUnderTheFirstFailure) {
  if (skippedOnWindows(not_on_windows::kResourceLimits)) {
    GTEST_SKIP() << not_on_windows::kResourceLimits;
  }
  const FailedCloseCase &testCase = GetParam();
  put("WELCOME.ANS", testCase.source);
  const std::string converted = repeated(kSourceConverted, kLinesBeforeTheStop);
  RunOptions options;
  options.workingDirectory = directory();
  options.fileSizeLimit = converted.size() - kShortByAtTheClose;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(
      sameBytes(testCase.stop() + screen::runTimeErrorReport({kDiskFull, kWriteDestination}),
                run.standardOutput));
  EXPECT_TRUE(sameBytes(converted.substr(0, converted.size() - kShortByAtTheClose),
                        contents("WELCOME.CVT")));
}

INSTANTIATE_TEST_SUITE_P(e2e, FailedCloseAfterAStop, ::testing::ValuesIn(kFailedCloses),
                         [](const auto &info) { return std::string(info.param.rule); });

// A file that this run creates is not write-protected, whatever mode the
// file creation mask leaves it.
class CreatedDestination : public ::testing::Test, public ProgramTest {};

TEST_F(CreatedDestination, IsWrittenWholeUnderAMaskThatDeniesWriting) {
  if (skippedOnWindows(not_on_windows::kPermissions)) {
    GTEST_SKIP() << not_on_windows::kPermissions;
  }
  put("WELCOME.ANS", kSource);
  RunOptions options;
  options.workingDirectory = directory();
  options.fileCreationMask = 0222;
  const ProgramRun run = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(kSourceConverted, contents("WELCOME.CVT")));
  EXPECT_EQ(fs::status(file("WELCOME.CVT")).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// ---- Files that another process holds locked.

// A lock held by the test process for as long as the object lives.
class HeldLock {
public:
  HeldLock(const fs::path &file, int mode) : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || flock(fd_, mode | LOCK_NB) != 0) {
      throw std::runtime_error("cannot lock " + file.string());
    }
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock &) = delete;
  HeldLock &operator=(const HeldLock &) = delete;

private:
  int fd_;
};

constexpr std::string_view kOldDestination = "old destination\r\n";

struct LockCase {
  const char *rule;
  const char *lockedFile;
  int lockMode;
  // The report the run ends with; unset: the conversion succeeds.
  std::optional<Report> report;
};

const LockCase kLocks[] = {
    {"SourceLockedByAWriterIsASharingViolation", "WELCOME.ANS", LOCK_EX,
     Report{kPermissionDenied, kOpenSource}},
    {"SourceLockedByAnotherReaderIsShared", "WELCOME.ANS", LOCK_SH, std::nullopt},
    {"DestinationLockedByAReaderIsASharingViolationAndIsNotCut", "WELCOME.CVT", LOCK_SH,
     Report{kPermissionDenied, kOpenDestination}},
    {"DestinationLockedByAWriterIsASharingViolationAndIsNotCut", "WELCOME.CVT", LOCK_EX,
     Report{kPermissionDenied, kOpenDestination}},
};

class LockedFiles : public ::testing::TestWithParam<LockCase>, public ProgramTest {};

TEST_P(LockedFiles, AreRefusedWithoutCuttingAnything) {
  const LockCase &testCase = GetParam();
  if (skippedOnWindows(not_on_windows::kFlock)) {
    GTEST_SKIP() << not_on_windows::kFlock;
  }
  put("WELCOME.ANS", kSource);
  put("WELCOME.CVT", kOldDestination);
  const HeldLock lock(file(testCase.lockedFile), testCase.lockMode);
  const ProgramRun run = this->run({"LF", "WELCOME"});
  if (testCase.report.has_value()) {
    EXPECT_TRUE(endedWith(run, kRunTimeError));
    EXPECT_TRUE(sameBytes(screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", *testCase.report),
                          run.standardOutput));
    EXPECT_TRUE(sameBytes(kOldDestination, contents("WELCOME.CVT")));
  } else {
    EXPECT_TRUE(endedWith(run, kDone));
    EXPECT_TRUE(sameBytes(kSourceConverted, contents("WELCOME.CVT")));
  }
  EXPECT_TRUE(sameBytes(kSource, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, LockedFiles, ::testing::ValuesIn(kLocks),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- Two conversions of one name at once.

// Whether another process holds a lock on the file.
bool lockedByAnother(const fs::path &file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

bool waitUntilLocked(const fs::path &file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!lockedByAnother(file)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      throw std::runtime_error("cannot write the source pipe");
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

class ConcurrentConversions : public ::testing::Test, public ProgramTest {};

// The source is a named pipe, so that the first run stays in the middle of
// its conversion, holding the destination, until the test feeds it.
TEST_F(ConcurrentConversions, TheSecondIsRefusedAndTheFirstWritesTheWholeDestination) {
  if (skippedOnWindows(not_on_windows::kFlock)) {
    GTEST_SKIP() << not_on_windows::kFlock;
  }
  ASSERT_EQ(mkfifo(file("WELCOME.ANS").c_str(), 0644), 0);
  // Held for reading and writing, the pipe opens at once for both runs.
  const int feed = open(file("WELCOME.ANS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  put("WELCOME.CVT", kOldDestination);
  RunOptions options;
  options.workingDirectory = directory();
  RunningProgram first(programUnderTest().program, {"LF", "WELCOME"}, options);
  ASSERT_TRUE(waitUntilLocked(file("WELCOME.CVT"))) << "the first run never took the destination";

  const ProgramRun second = runTheProgram({"LF", "WELCOME"}, options);
  EXPECT_TRUE(endedWith(second, kRunTimeError));
  EXPECT_TRUE(sameBytes(
      screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", {kPermissionDenied, kOpenDestination}),
      second.standardOutput));

  const std::string source = manySourceLines();
  writeAllTo(feed, source);
  close(feed);
  const ProgramRun firstRun = first.wait();
  EXPECT_TRUE(endedWith(firstRun, kDone));
  EXPECT_TRUE(
      sameBytes(screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), firstRun.standardOutput));
  EXPECT_TRUE(sameBytes(repeated(kSourceConverted, 100), contents("WELCOME.CVT")));
}

// ---- A source that changes while it is read. The destination is a named
// pipe that the test reads: once the pipe is full the program waits on it,
// in the middle of the source, until the test has changed the source and
// drains the pipe.

constexpr std::size_t kChangingSourceLines = 80000; // 1,040,000 bytes
// Well below what the program has read by the time the pipe holds
// kConvertedBeforeTheChange bytes.
constexpr off_t kCutTo = 1300;
constexpr int kConvertedBeforeTheChange = 32 * 1024;
constexpr auto kPipeTimeLimit = std::chrono::seconds(20);

// A named pipe as the destination, and the test's reading end of it, open
// before the program opens the other end so that neither waits.
class DestinationPipe {
public:
  explicit DestinationPipe(const fs::path &file) {
    if (mkfifo(file.c_str(), 0644) != 0) {
      throw std::runtime_error("cannot make the pipe " + file.string());
    }
    fd_ = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      throw std::runtime_error("cannot open the pipe " + file.string());
    }
  }
  ~DestinationPipe() { close(fd_); }
  DestinationPipe(const DestinationPipe &) = delete;
  DestinationPipe &operator=(const DestinationPipe &) = delete;

  // Whether the pipe holds `count` bytes before the time limit.
  bool awaitBytes(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + kPipeTimeLimit;
    int held = 0;
    while (ioctl(fd_, FIONREAD, &held) == 0 && held < count) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return held >= count;
  }

  // Everything the program writes until it closes its end.
  std::string drain() const {
    const auto deadline = std::chrono::steady_clock::now() + kPipeTimeLimit;
    std::string bytes;
    char block[65536];
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t count = read(fd_, block, sizeof block);
      if (count == 0) {
        break;
      }
      if (count > 0) {
        bytes.append(block, static_cast<std::size_t>(count));
        continue;
      }
      if (errno != EAGAIN && errno != EINTR) {
        throw std::runtime_error("cannot read the pipe");
      }
      pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
      poll(&waiting, 1, 100);
    }
    return bytes;
  }

private:
  int fd_ = -1;
};

class ChangingSource : public ::testing::Test, public ProgramTest {
protected:
  void SetUp() override {
    if (skippedOnWindows(not_on_windows::kNamedPipes)) {
      GTEST_SKIP() << not_on_windows::kNamedPipes;
    }
    put("WELCOME.ANS", repeated(kSource, kChangingSourceLines));
    pipe_ = std::make_unique<DestinationPipe>(file("WELCOME.CVT"));
    RunOptions options;
    options.workingDirectory = directory();
    program_ = std::make_unique<RunningProgram>(programUnderTest().program,
                                                std::vector<std::string>{"LF", "WELCOME"}, options);
    ASSERT_TRUE(pipe_->awaitBytes(kConvertedBeforeTheChange))
        << "the program never filled the pipe";
  }

  std::unique_ptr<DestinationPipe> pipe_;
  std::unique_ptr<RunningProgram> program_;
};

// What the source held beyond the cut is gone: that is a failed read, not
// the end of the text, and no line end is made up at the cut.
TEST_F(ChangingSource, CutBelowWhatWasReadFailsTheReadAndKeepsTheLinesConverted) {
  ASSERT_EQ(truncate(file("WELCOME.ANS").c_str(), kCutTo), 0);
  const std::string destination = pipe_->drain();
  const ProgramRun run = program_->wait();
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(
      screen::failedConverting("WELCOME.ANS", "WELCOME.CVT", {kDeviceIoError, kReadSource}),
      run.standardOutput));
  const std::size_t lines = destination.size() / kSourceConverted.size();
  EXPECT_TRUE(sameBytes(repeated(kSourceConverted, lines), destination));
  EXPECT_GE(destination.size(), static_cast<std::size_t>(kConvertedBeforeTheChange));
  EXPECT_LT(lines, kChangingSourceLines);
}

// As cat reads it: the lines added while the program reads are converted too.
TEST_F(ChangingSource, GrownIsReadToItsNewEnd) {
  constexpr std::size_t kAddedLines = 1000;
  const int appender = open(file("WELCOME.ANS").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appender, 0);
  writeAllTo(appender, repeated(kSource, kAddedLines));
  close(appender);
  const std::string destination = pipe_->drain();
  const ProgramRun run = program_->wait();
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(
      sameBytes(repeated(kSourceConverted, kChangingSourceLines + kAddedLines), destination));
}

// ---- The longest lines that still pass.

struct LongestLineCase {
  const char *rule;
  std::string source;
  std::string destination;
};

const LongestLineCase kLongestLines[] = {
    {"SourceLineOneShortOfTheLongestString", sourceWithLineOf(kLongestString - 1, "\r\n"),
     std::string(kSourceConverted) + std::string(kLongestString - 1, 'x') + "\r\n"},
    {"OutputLineOfTheLongestString",
     std::string(kSource) + lineConvertingTo(kLongestString) + "\r\n",
     std::string(kSourceConverted) + convertedLineOf(kLongestString) + "\r\n"},
};

class LongestLines : public ::testing::TestWithParam<LongestLineCase>, public ProgramTest {};

TEST_P(LongestLines, AreConvertedWhole) {
  const LongestLineCase &testCase = GetParam();
  put("WELCOME.ANS", testCase.source);
  const ProgramRun run = this->run({"LF", "WELCOME"});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(testCase.destination, contents("WELCOME.CVT")));
}

INSTANTIATE_TEST_SUITE_P(e2e, LongestLines, ::testing::ValuesIn(kLongestLines),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- A current directory that no longer exists: every name that needs it
// fails on the drive.

struct RemovedDirectoryCase {
  const char *rule;
  const char *baseName;
};

const RemovedDirectoryCase kRemovedDirectoryNames[] = {
    {"PlainName", "WELCOME"},
    {"NameWithDrive", "C:WEL"},
    {"NameInASubdirectory", "SUB\\X"},
};

class RemovedCurrentDirectory : public ::testing::TestWithParam<RemovedDirectoryCase>,
                                public ProgramTest {};

TEST_P(RemovedCurrentDirectory, IsAnUnavailableDevice) {
  const RemovedDirectoryCase &testCase = GetParam();
  if (skippedOnWindows(not_on_windows::kRemovedDirectory)) {
    GTEST_SKIP() << not_on_windows::kRemovedDirectory;
  }
  const fs::path gone = directory() / "GONE";
  fs::create_directory(gone);
  RunOptions options;
  options.workingDirectory = gone;
  options.removeWorkingDirectory = true;
  const ProgramRun run = runTheProgram({"LF", testCase.baseName}, options);
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  const std::string base = testCase.baseName;
  EXPECT_TRUE(sameBytes(
      screen::failedOpening(base + ".ANS", base + ".CVT", {kDeviceUnavailable, kResolveName}),
      run.standardOutput));
  EXPECT_TRUE(entries().empty());
}

INSTANTIATE_TEST_SUITE_P(e2e, RemovedCurrentDirectory, ::testing::ValuesIn(kRemovedDirectoryNames),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
