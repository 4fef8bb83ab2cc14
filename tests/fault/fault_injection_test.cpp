// System calls made to fail with libfiu's fiu-run: every file operation of
// a run with every cause a file system gives, each read as the run-time
// error the program reports, with what the run leaves of the two files.
#include "e2e/e2e_support.h"
#include "failure_point.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;
using namespace error_location;
using namespace error_text;

const fs::path kFiuRun = TAGSHIFT_FIU_RUN;
// Where libfiu's libraries built for the program's processor lie, when
// they are not the host's own (a cross build run under qemu-user).
const fs::path kFiuLibraries = TAGSHIFT_FIU_LIBRARY_DIR;
const fs::path kExportedProgram = TAGSHIFT_EXPORTED_BINARY;

// Functions of the program, by their linker names, to whose calls a
// failure point can be limited. Each is called from another source file
// than its own, so it is never inlined into its caller.
namespace frame {
constexpr std::string_view kOpenSource =
    "_ZN8tagshift7runtime13InputTextFileC2ESt17basic_string_viewIcSt11char_traitsIcEE";
constexpr std::string_view kOpenDestination = "_ZN8tagshift7runtime14OutputTextFileC2ESt17basic_"
                                              "string_viewIcSt11char_traitsIcEENS0_12FileIdentityE";
constexpr std::string_view kWriteLine =
    "_ZN8tagshift7runtime14OutputTextFile9writeLineESt17basic_string_viewIcSt11char_traitsIcEE";
constexpr std::string_view kCloseDestination = "_ZN8tagshift7runtime14OutputTextFile5closeEv";
constexpr std::string_view kCloseSource = "_ZN8tagshift7runtime13InputTextFile5closeEv";
} // namespace frame

// Runs the program under fiu-run with the commands given, without libfiu's
// remote control (which would add a thread and named pipes).
ProgramRun runWithFaults(const fs::path &directory, const std::vector<std::string> &commands,
                         const std::vector<std::string> &environment = {}) {
  std::vector<std::string> arguments = {"-x", "-f", ""};
  RunOptions options;
  options.environment = environment;
  if (!kFiuLibraries.empty()) {
    arguments.insert(arguments.end(), {"-l", (kFiuLibraries / "fiu").string()});
    options.environment.push_back("LD_LIBRARY_PATH=" + kFiuLibraries.string());
  }
  for (const std::string &command : commands) {
    arguments.push_back("-c");
    arguments.push_back(command);
  }
  arguments.push_back(kExportedProgram.string());
  arguments.push_back("LF");
  arguments.push_back("WELCOME");
  options.workingDirectory = directory;
  // Under the sanitizers: libfiu never frees what it keeps for its failure
  // points, and a leak report would start the symbolizer, a program of its
  // own, under the same failure points.
  options.environment.push_back("LSAN_OPTIONS=detect_leaks=0");
  return runProgram(kFiuRun, arguments, options);
}

constexpr std::string_view kLine = "\x1b[0mkept \x06"
                                   "A\r\n";
constexpr std::string_view kLineConverted = "\x1b[0mkept @NAME@\r\n";
// 1,300 source bytes, read in three blocks, and 1,700 destination bytes,
// written as three full buffers while converting and the rest at the close.
constexpr std::size_t kLineCount = 100;
constexpr std::size_t kBufferSize = 512;
constexpr std::size_t kBuffersWrittenWhileConverting = 3;

const std::string kSource = repeated(kLine, kLineCount);
const std::string kDestination = repeated(kLineConverted, kLineCount);

// libfiu picks the calls made under a caller with glibc's backtrace(). On
// 32-bit Arm (Debian's armhf libfiu) that does not work, and fiu-run
// refuses every command that names a caller ("Error in
// enable_stack_by_name"). There the cases that name a caller skip, saying
// so; the cases that fail every call of a function still run. Tried once.
bool fiuPicksByCaller() {
  static const bool picks = [] {
    const TemporaryDirectory directory;
    const ProgramRun run = runWithFaults(
        directory.path(), {enableCommand({"posix/io/rw/read", frame::kOpenSource}, EIO)});
    return run.standardError.find("Error in enable_stack_by_name") == std::string::npos;
  }();
  return picks;
}

constexpr std::string_view kNoCallerPoints =
    "libfiu cannot pick calls by their caller on this processor (its backtrace() does not "
    "work here), and this case fails only the calls under one caller";

// What is missing when kFiuRun is empty. Each test skips itself: GTEST_SKIP
// in a helper function would return from the helper only, and the test would
// go on to fail.
constexpr std::string_view kFiuMissing = TAGSHIFT_FIU_MISSING;

// ---- Each operation with each cause.

enum class Operation {
  OpenSource,
  OpenDestination,
  Read,
  WriteWhileConverting,
  WriteAtClose,
  CloseDestination,
  CloseSource,
};

// What the destination holds after the failure.
enum class Kept {
  NoFile,             // never created
  Empty,              // created, nothing written
  BuffersBeforeClose, // the full buffers written while converting
  WholeConversion,    // everything, written before the failing step
};

struct OperationTraits {
  const char *name;
  FailurePoint point;
  Kept kept;
  std::string_view location;
};

constexpr OperationTraits traitsOf(Operation operation) {
  switch (operation) {
  case Operation::OpenSource:
    return {"OpenSource", {"posix/io/oc/open", frame::kOpenSource}, Kept::NoFile, kOpenSource};
  case Operation::OpenDestination:
    return {"OpenDestination",
            {"posix/io/oc/open", frame::kOpenDestination},
            Kept::NoFile,
            kOpenDestination};
  case Operation::Read:
    // The source is the only file the program reads.
    return {"Read", {"posix/io/rw/read", {}}, Kept::Empty, kReadSource};
  case Operation::WriteWhileConverting:
    return {"WriteWhileConverting",
            {"posix/io/rw/write", frame::kWriteLine},
            Kept::Empty,
            kWriteDestination};
  case Operation::WriteAtClose:
    return {"WriteAtClose",
            {"posix/io/rw/write", frame::kCloseDestination},
            Kept::BuffersBeforeClose,
            kWriteDestination};
  case Operation::CloseDestination:
    return {"CloseDestination",
            {"posix/io/oc/close", frame::kCloseDestination},
            Kept::WholeConversion,
            kCloseDestination};
  case Operation::CloseSource:
    return {"CloseSource",
            {"posix/io/oc/close", frame::kCloseSource},
            Kept::WholeConversion,
            kCloseSource};
  }
  return {};
}

struct Cause {
  int value;
  const char *name;
};

constexpr std::array kCauses = {
    Cause{ENOENT, "ENOENT"},           Cause{ENOTDIR, "ENOTDIR"}, Cause{EACCES, "EACCES"},
    Cause{EISDIR, "EISDIR"},           Cause{EROFS, "EROFS"},     Cause{ENOSPC, "ENOSPC"},
    Cause{EDQUOT, "EDQUOT"},           Cause{EFBIG, "EFBIG"},     Cause{EMFILE, "EMFILE"},
    Cause{ENFILE, "ENFILE"},           Cause{EIO, "EIO"},         Cause{ENOMEDIUM, "ENOMEDIUM"},
    Cause{EMEDIUMTYPE, "EMEDIUMTYPE"}, Cause{ENXIO, "ENXIO"},
};

struct OperationRow {
  Operation operation;
  std::array<int, kCauses.size()> numbers; // in the order of kCauses
};

// The run-time error of each operation with each cause.
// clang-format off
const OperationRow kOperations[] = {
    //                                 ENOENT ENOTDIR EACCES EISDIR EROFS ENOSPC EDQUOT EFBIG EMFILE ENFILE EIO ENOMEDIUM EMEDIUMTYPE ENXIO
    {Operation::OpenSource,           {53,    76,     75,    75,    70,   53,    53,    53,   53,    53,    57,  71,       72,         68}},
    {Operation::OpenDestination,      {76,    76,     75,    75,    70,   67,    67,    67,   67,    67,    57,  71,       72,         68}},
    {Operation::Read,                 {57,    57,     75,    75,    70,   57,    57,    57,   57,    57,    57,  71,       72,         68}},
    {Operation::WriteWhileConverting, {57,    57,     75,    75,    70,   61,    61,    61,   57,    57,    25,  71,       72,         68}},
    {Operation::WriteAtClose,         {57,    57,     75,    75,    70,   61,    61,    61,   57,    57,    25,  71,       72,         68}},
    {Operation::CloseDestination,     {57,    57,     75,    75,    70,   61,    61,    61,   57,    57,    25,  71,       72,         68}},
    {Operation::CloseSource,          {57,    57,     75,    75,    70,   57,    57,    57,   57,    57,    57,  71,       72,         68}},
};
// clang-format on

std::string_view textOf(int number) {
  switch (number) {
  case 14:
    return kOutOfStringSpace;
  case 25:
    return kDeviceFault;
  case 53:
    return kFileNotFound;
  case 57:
    return kDeviceIoError;
  case 61:
    return kDiskFull;
  case 67:
    return kTooManyFiles;
  case 68:
    return kDeviceUnavailable;
  case 70:
    return kPermissionDenied;
  case 71:
    return kDiskNotReady;
  case 72:
    return kDiskMediaError;
  case 75:
    return kPathFileAccess;
  case 76:
    return kPathNotFound;
  default:
    return "(no text expected for this number)";
  }
}

struct FaultCase {
  std::string rule;
  Operation operation;
  Cause cause;
  int number;
};

void PrintTo(const FaultCase &testCase, std::ostream *out) {
  *out << testCase.rule;
}

std::vector<FaultCase> allFaults() {
  std::vector<FaultCase> cases;
  for (const OperationRow &row : kOperations) {
    for (std::size_t i = 0; i < kCauses.size(); ++i) {
      const std::string rule = std::string(traitsOf(row.operation).name) + "_" + kCauses[i].name;
      cases.push_back({rule, row.operation, kCauses[i], row.numbers[i]});
    }
  }
  return cases;
}

std::string expectedOutput(const OperationTraits &traits, int number) {
  const Report report{textOf(number), traits.location};
  if (traits.kept == Kept::NoFile) {
    return screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", report);
  }
  return screen::failedConverting("WELCOME.ANS", "WELCOME.CVT", report);
}

std::optional<std::string> expectedDestination(Kept kept) {
  switch (kept) {
  case Kept::NoFile:
    return std::nullopt;
  case Kept::Empty:
    return "";
  case Kept::BuffersBeforeClose:
    return kDestination.substr(0, kBuffersWrittenWhileConverting * kBufferSize);
  case Kept::WholeConversion:
    return kDestination;
  }
  return std::nullopt;
}

class InjectedFaults : public ::testing::TestWithParam<FaultCase>, public ProgramTest {};

TEST_P(InjectedFaults, ReportTheirRunTimeErrorAndLoseNothing) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  const FaultCase &testCase = GetParam();
  const OperationTraits traits = traitsOf(testCase.operation);
  if (!traits.point.caller.empty() && !fiuPicksByCaller()) {
    GTEST_SKIP() << kNoCallerPoints;
  }
  put("WELCOME.ANS", kSource);
  const ProgramRun run =
      runWithFaults(directory(), {enableCommand(traits.point, testCase.cause.value)});
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(expectedOutput(traits, testCase.number), run.standardOutput));
  EXPECT_TRUE(sameBytes(kSource, contents("WELCOME.ANS"))) << "the source was changed";
  const std::optional<std::string> destination = expectedDestination(traits.kept);
  if (!destination.has_value()) {
    EXPECT_EQ(entries(), std::vector<std::string>{"WELCOME.ANS"});
    return;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"WELCOME.ANS", "WELCOME.CVT"}));
  EXPECT_TRUE(sameBytes(*destination, contents("WELCOME.CVT")));
}

INSTANTIATE_TEST_SUITE_P(fault, InjectedFaults, ::testing::ValuesIn(allFaults()),
                         [](const auto &info) { return info.param.rule; });

// ---- Emptying an existing destination fails: it keeps what it held.

struct TruncateCase {
  const char *rule;
  int cause;
  Report report;
};

const TruncateCase kTruncateFailures[] = {
    {"EIO", EIO, {kDeviceFault, kOpenDestination}},
    {"EACCES", EACCES, {kPathFileAccess, kOpenDestination}},
    {"EROFS", EROFS, {kPermissionDenied, kOpenDestination}},
};

class FailedEmptying : public ::testing::TestWithParam<TruncateCase>, public ProgramTest {};

TEST_P(FailedEmptying, LeavesTheOldDestinationWhole) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  constexpr std::string_view kOldDestination = "old destination\r\n";
  put("WELCOME.ANS", kSource);
  put("WELCOME.CVT", kOldDestination);
  const ProgramRun run =
      runWithFaults(directory(), {enableCommand({"posix/io/rw/ftruncate", {}}, GetParam().cause)});
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", GetParam().report),
                        run.standardOutput));
  EXPECT_TRUE(sameBytes(kOldDestination, contents("WELCOME.CVT")));
  EXPECT_TRUE(sameBytes(kSource, contents("WELCOME.ANS")));
}

INSTANTIATE_TEST_SUITE_P(fault, FailedEmptying, ::testing::ValuesIn(kTruncateFailures),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- No memory left: run-time error 14.

class OutOfMemory : public ::testing::Test, public ProgramTest {};

TEST_F(OutOfMemory, WhileTheSourceIsOpenedIsOutOfStringSpace) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  if (kUnderSanitizers) {
    GTEST_SKIP() << "AddressSanitizer's own malloc takes the place of libfiu's";
  }
  if (!fiuPicksByCaller()) {
    GTEST_SKIP() << kNoCallerPoints;
  }
  put("WELCOME.ANS", kSource);
  const ProgramRun run =
      runWithFaults(directory(), {enableCommand({"libc/mm/malloc", frame::kOpenSource}, ENOMEM)});
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(
      screen::failedOpening("WELCOME.ANS", "WELCOME.CVT", {kOutOfStringSpace, kStringSpace}),
      run.standardOutput));
  EXPECT_EQ(entries(), std::vector<std::string>{"WELCOME.ANS"});
}

// ---- Short reads and writes: the system takes or gives fewer bytes than
// asked for, at random; the rest follows in the next call.

struct ShortTransferCase {
  const char *rule;
  FailurePoint point;
};

const ShortTransferCase kShortTransfers[] = {
    {"ShortReads", {"posix/io/rw/read/reduce", {}}},
    {"ShortWritesWhileConverting", {"posix/io/rw/write/reduce", frame::kWriteLine}},
    {"ShortWritesAtClose", {"posix/io/rw/write/reduce", frame::kCloseDestination}},
};

class ShortTransfers : public ::testing::TestWithParam<ShortTransferCase>, public ProgramTest {};

TEST_P(ShortTransfers, ConvertEveryByte) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  if (!GetParam().point.caller.empty() && !fiuPicksByCaller()) {
    GTEST_SKIP() << kNoCallerPoints;
  }
  put("WELCOME.ANS", kSource);
  const ProgramRun run = runWithFaults(directory(), {enableCommand(GetParam().point, 0)});
  EXPECT_TRUE(endedWith(run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("WELCOME.ANS", "WELCOME.CVT"), run.standardOutput));
  EXPECT_TRUE(sameBytes(kDestination, contents("WELCOME.CVT")));
}

INSTANTIATE_TEST_SUITE_P(fault, ShortTransfers, ::testing::ValuesIn(kShortTransfers),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- A read that fails somewhere in the middle of a longer source: each
// seed of libfiu's random choice fails a different read. The destination
// holds the lines read before the failure, converted, and nothing else.

constexpr std::size_t kLongSourceLines = 800; // 10,400 bytes: 21 blocks
constexpr double kReadFailureProbability = 0.15;
constexpr unsigned kSeeds = 8;

// The destination after each number of whole lines.
std::set<std::string> linePrefixes(std::size_t lines) {
  std::set<std::string> prefixes;
  std::string prefix;
  prefixes.insert(prefix);
  for (std::size_t i = 0; i < lines; ++i) {
    prefix += kLineConverted;
    prefixes.insert(prefix);
  }
  return prefixes;
}

class ReadFailingMidway : public ::testing::TestWithParam<unsigned>, public ProgramTest {};

TEST_P(ReadFailingMidway, KeepsTheLinesReadBeforeIt) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  const std::string source = repeated(kLine, kLongSourceLines);
  put("WELCOME.ANS", source);
  const std::string command =
      "enable_random name=posix/io/rw/read,failinfo=" + std::to_string(EIO) +
      ",probability=" + std::to_string(kReadFailureProbability);
  const ProgramRun run =
      runWithFaults(directory(), {command}, {"FIU_PRNG_SEED=" + std::to_string(GetParam())});
  EXPECT_TRUE(sameBytes(source, contents("WELCOME.ANS")));
  const std::string destination = contents("WELCOME.CVT");
  if (run.exitStatus == kDone) {
    // No read happened to fail.
    EXPECT_TRUE(sameBytes(repeated(kLineConverted, kLongSourceLines), destination));
    return;
  }
  EXPECT_TRUE(endedWith(run, kRunTimeError));
  EXPECT_TRUE(sameBytes(
      screen::failedConverting("WELCOME.ANS", "WELCOME.CVT", {kDeviceIoError, kReadSource}),
      run.standardOutput));
  EXPECT_EQ(linePrefixes(kLongSourceLines).count(destination), 1U)
      << "the destination holds " << destination.size()
      << " bytes, not a whole number of converted lines";
}

INSTANTIATE_TEST_SUITE_P(fault, ReadFailingMidway, ::testing::Range(1U, kSeeds + 1),
                         [](const auto &info) { return "Seed" + std::to_string(info.param); });

} // namespace
} // namespace tagshift::e2e
