// tagshift-batch with one file's system calls made to fail by libfiu (file
// k of n: the first, one in the middle, the last), and with its output
// folder on a disk that fills up for real. The file that fails is reported
// with the operation and the system's message and leaves no output and no
// temporary file; an earlier output of its name stays as it was; every
// other file is converted.
#include "e2e/batch_support.h"
#include "e2e/e2e_support.h"
#include "failure_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;

const fs::path kFiuRun = TAGSHIFT_FIU_RUN;
// When this is empty, the preload folder is worked out from fiu-run's own path and the program
// gets no LD_LIBRARY_PATH.
const fs::path kFiuLibraries = TAGSHIFT_FIU_LIBRARY_DIR;
const fs::path kExportedBatch = TAGSHIFT_EXPORTED_BATCH_BINARY;
const fs::path kPerFileFaults = TAGSHIFT_PER_FILE_FAULTS;
constexpr std::string_view kFiuMissing = TAGSHIFT_FIU_MISSING;

// Where libfiu's preload libraries lie: beside the target's libfiu, or
// where fiu-run looks for them by default, below its own prefix.
fs::path fiuPreloadFolder() {
  if (!kFiuLibraries.empty()) {
    return kFiuLibraries / "fiu";
  }
  // The two steps up drop the program's name and its folder, so /usr/bin/fiu-run leads to
  // /usr/lib/fiu.
  return kFiuRun.parent_path().parent_path() / "lib" / "fiu";
}

// Runs the exported tagshift-batch with libfiu's POSIX wrappers preloaded,
// as fiu-run preloads them, and the per-file faults after them, which
// fiu-run cannot add: it sets the preload list itself.
ProgramRun runWithFileFaults(const fs::path &directory, const std::vector<std::string> &arguments,
                             const std::vector<std::string> &faultEnvironment) {
  const fs::path preloads = fiuPreloadFolder();
  RunOptions options;
  options.workingDirectory = directory;
  options.environment = faultEnvironment;
  // Nothing is enabled through libfiu's own variables here: which file, points and errno fail
  // comes with faultEnvironment, which goes in first. LD_PRELOAD is one variable, its libraries
  // separated by blanks and searched in the order listed.
  options.environment.insert(options.environment.end(),
                             {"FIU_ENABLE=", "FIU_CTRL_FIFO=",
                              "LD_PRELOAD=" + (preloads / "fiu_run_preload.so").string() + " " +
                                  (preloads / "fiu_posix_preload.so").string() + " " +
                                  kPerFileFaults.string(),
                              // libfiu never frees what it keeps for its failure points.
                              "LSAN_OPTIONS=detect_leaks=0"});
  // The preloaded libraries need the libfiu built for the same target, which the loader would not
  // look for in this folder by itself.
  if (!kFiuLibraries.empty()) {
    options.environment.push_back("LD_LIBRARY_PATH=" + kFiuLibraries.string());
  }
  return runProgram(kExportedBatch, arguments, options);
}

// Five screens, each its own, and what the long form makes of them.
const std::vector<std::string> kNames = {"A.ANS", "B.ANS", "C.ANS", "D.ANS", "E.ANS"};

// The literal is split after \x06 because a hex escape takes in every hex digit that follows, and
// A is one. The index in each line makes the screens differ, so an output written under another
// file's name shows up.
std::string screenOf(std::size_t index) {
  return repeated("\x1b[0mline \x06"
                  "A of screen " +
                      std::to_string(index) + "\r\n",
                  60);
}

std::string convertedOf(std::size_t index) {
  return repeated("\x1b[0mline @NAME@ of screen " + std::to_string(index) + "\r\n", 60);
}

// Planted under the failing file's name before the run. Finding these bytes afterwards shows that
// the output was neither cut nor replaced.
constexpr std::string_view kEarlierOutput = "an earlier output of this name\r\n";

enum class Names { Source, Output };

struct FileFaultCase {
  const char *rule;
  // Where a step can be done by either of two calls, such as read and pread, both are listed, so
  // the case does not depend on which one the program makes.
  std::vector<FailurePoint> points;
  int cause;
  std::size_t failing; // index into kNames
  const char *operation;
  Names named; // which file the reason names
};

// Positions 0, 2 and 4 are the first, middle and last of the five names. Failures of reading and
// opening name the source; those of writing, flushing and replacing name the final output, not a
// temporary file.
const FileFaultCase kFileFaults[] = {
    {"WriteOfTheFirstFileOnAFullDisk",
     {{"posix/io/rw/write", {}}},
     ENOSPC,
     0,
     "writing",
     Names::Output},
    {"WriteOfAMiddleFileOnAFullDisk",
     {{"posix/io/rw/write", {}}},
     ENOSPC,
     2,
     "writing",
     Names::Output},
    {"WriteOfTheLastFileOnAFullDisk",
     {{"posix/io/rw/write", {}}},
     ENOSPC,
     4,
     "writing",
     Names::Output},
    {"WriteOfAMiddleFileFailsWithEIO",
     {{"posix/io/rw/write", {}}},
     EIO,
     2,
     "writing",
     Names::Output},
    {"WriteOfTheFirstFileOverQuota",
     {{"posix/io/rw/write", {}}},
     EDQUOT,
     0,
     "writing",
     Names::Output},
    {"FlushOfAMiddleFile",
     {{"posix/io/sync/fsync", {}}, {"posix/io/sync/fdatasync", {}}},
     EIO,
     2,
     "flushing",
     Names::Output},
    {"FlushOfTheLastFileOnAFullDisk",
     {{"posix/io/sync/fsync", {}}, {"posix/io/sync/fdatasync", {}}},
     ENOSPC,
     4,
     "flushing",
     Names::Output},
    {"RenameOfAMiddleFile", {{"posix/io/dir/rename", {}}}, EIO, 2, "replacing", Names::Output},
    {"RenameOfTheFirstFileRefused",
     {{"posix/io/dir/rename", {}}},
     EACCES,
     0,
     "replacing",
     Names::Output},
    {"ReadOfAMiddleFile",
     {{"posix/io/rw/read", {}}, {"posix/io/rw/pread", {}}},
     EIO,
     2,
     "reading",
     Names::Source},
    {"ReadOfTheLastFile",
     {{"posix/io/rw/read", {}}, {"posix/io/rw/pread", {}}},
     EIO,
     4,
     "reading",
     Names::Source},
    {"MiddleFileVanishedAfterTheListing",
     {{"posix/io/oc/open", {}}},
     ENOENT,
     2,
     "opening",
     Names::Source},
    {"FirstFileRefusedAtItsOpen", {{"posix/io/oc/open", {}}}, EACCES, 0, "opening", Names::Source},
};

// Each name is followed by a semicolon, the last one too: "posix/io/rw/read;posix/io/rw/pread;". A
// point's caller is not passed on, so the cases in kFileFaults leave it empty.
std::string pointList(const std::vector<FailurePoint> &points) {
  std::string list;
  for (const FailurePoint &point : points) {
    list += std::string(point.name) + ";";
  }
  return list;
}

class BatchFileFaults : public ::testing::TestWithParam<FileFaultCase>, public ProgramTest {};

TEST_P(BatchFileFaults, FailOnlyThatFileAndLeaveNothingHalfWritten) {
  if (kFiuRun.empty()) {
    GTEST_SKIP() << kFiuMissing;
  }
  if (kExportedBatch.empty()) {
    GTEST_SKIP() << "this build tree has no tagshift-batch";
  }
  const FileFaultCase &fault = GetParam();
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    putFile(file("art/" + kNames[i]), screenOf(i));
  }
  const std::string &failing = kNames[fault.failing];
  // Only the failing file has an earlier output. It is also why the folder must list all five
  // names after the run, although only four files were converted.
  putFile(file("out/" + failing), kEarlierOutput);
  // Taken before the run, to be compared with the same folder after it.
  const Tree sources = treeOf(file("art"));

  const ProgramRun run = runWithFileFaults(directory(), {"-o", "out", "art"},
                                           {"TAGSHIFT_FAULT_SOURCE=" + failing,
                                            "TAGSHIFT_FAULT_POINTS=" + pointList(fault.points),
                                            "TAGSHIFT_FAULT_CAUSE=" + std::to_string(fault.cause)});

  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  const std::string named =
      fault.named == Names::Source ? shownPath({"art", failing}) : shownPath({"out", failing});
  // One line per file in the order of kNames, so that fault.failing picks the line to overwrite.
  // That has to happen before the sort, which breaks the match between index and file.
  std::vector<std::string> expected;
  expected.reserve(kNames.size() + 1);
  for (const std::string &name : kNames) {
    expected.push_back("converted: " + shownPath({"art", name}));
  }
  expected[fault.failing] = "failed: " + shownPath({"art", failing}) + ": " + fault.operation +
                            " " + named + ": " + std::strerror(fault.cause);
  // The order in which files are reported is left open, so both lists are sorted. The count line
  // is added only afterwards, because it must come last.
  std::sort(expected.begin(), expected.end());
  expected.push_back(countLine(4, 0, 1));
  std::vector<std::string> lines = reportLines(run.standardOutput);
  // The last line keeps its place, so a count line printed anywhere else fails the comparison.
  // Without the check for an empty report, end() - 1 would be undefined.
  if (!lines.empty()) {
    std::sort(lines.begin(), lines.end() - 1);
  }
  EXPECT_EQ(lines, expected) << run.standardOutput;

  EXPECT_TRUE(sameBytes(kEarlierOutput, contents("out/" + failing)));
  EXPECT_EQ(entriesOf(file("out")), kNames) << "a temporary file or a missing output";
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (i != fault.failing) {
      EXPECT_TRUE(sameBytes(convertedOf(i), contents("out/" + kNames[i]))) << kNames[i];
    }
  }
  EXPECT_EQ(treeOf(file("art")), sources) << "a source was changed";
}

INSTANTIATE_TEST_SUITE_P(fault, BatchFileFaults, ::testing::ValuesIn(kFileFaults),
                         [](const auto &info) { return std::string(info.param.rule); });

// ---- The output folder on a small disk of its own, filled for real.

constexpr const char *kDiskSize = "size=64k";
constexpr std::size_t kScreens = 10; // outputs of about 15 KiB: 150 KiB for 64 KiB
// A converted line is 29 bytes, so 60 lines eight times over make 13,920 bytes for each output: a
// few fit into 64 KiB, ten do not.
constexpr std::size_t kScreenRepeats = 8;

// Mounts a small tmpfs inside the test's directory for the output alone. The sources stay outside
// it and take none of its room.
class BatchOnAFullDisk : public ::testing::Test, public ProgramTest {
protected:
  void SetUp() override {
    if (const char *reason = batchProgramMissing()) {
      GTEST_SKIP() << reason;
    }
    // The mount point has to exist before the mount.
    fs::create_directory(disk());
    if (::mount("tagshift-test", disk().c_str(), "tmpfs", 0, kDiskSize) != 0) {
      GTEST_SKIP() << "no small tmpfs can be mounted here (" << std::strerror(errno)
                   << "): it takes the superuser, or CAP_SYS_ADMIN";
    }
    mounted_ = true;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp has skipped, so the flag keeps it from unmounting
    // what was never mounted. MNT_DETACH takes the disk out of the tree even if something still
    // uses it.
    if (mounted_) {
      ::umount2(disk().c_str(), MNT_DETACH);
    }
  }
  fs::path disk() const { return file("disk"); }

private:
  bool mounted_ = false;
};

// Which files fit is not laid down. Each one must either have its whole output and be reported
// converted, or have no output and be reported failed with ENOSPC.
TEST_F(BatchOnAFullDisk, LeavesNoShortFileAndReportsEveryFileThatDidNotFit) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kScreens; ++i) {
    names.push_back("S" + std::to_string(i) + ".ANS");
    putFile(file("art/" + names.back()), repeated(screenOf(i), kScreenRepeats));
  }
  const ProgramRun run = runTheBatchIn(directory(), {"-o", "disk/out", "art"});
  EXPECT_TRUE(endedWith(run, kSomeNotConverted));
  const std::vector<std::string> lines = reportLines(run.standardOutput);
  int converted = 0;
  for (std::size_t i = 0; i < kScreens; ++i) {
    const std::string shown = shownPath({"art", names[i]});
    const fs::path output = disk() / "out" / names[i];
    // A file cut short exists too, so it lands in this branch and fails the comparison of its
    // bytes.
    if (entryExists(output)) {
      ++converted;
      EXPECT_TRUE(sameBytes(repeated(convertedOf(i), kScreenRepeats), readFile(output)))
          << names[i];
      EXPECT_NE(std::find(lines.begin(), lines.end(), "converted: " + shown), lines.end())
          << shown << " is not reported converted:\n"
          << run.standardOutput;
      continue;
    }
    // Exactly one line must match. Only its start and its end are checked, since the room may run
    // out at different operations.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string &line) {
                              return line.starts_with("failed: " + shown + ": ") &&
                                     line.ends_with(std::strerror(ENOSPC));
                            }),
              1)
        << shown << " has no output and is not reported failed for want of room:\n"
        << run.standardOutput;
  }
  // Both outcomes have to occur, or one branch of the loop above has checked nothing.
  EXPECT_GT(converted, 0) << "nothing fitted: the disk is too small for this test";
  EXPECT_LT(converted, static_cast<int>(kScreens)) << "everything fitted";
  EXPECT_EQ(temporaryFilesIn(disk() / "out"), std::vector<std::string>{});
  // Stops the test here, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // The numbers come from the files found on the disk: with four outputs there, the line must
  // count 4 converted and 6 failed.
  EXPECT_EQ(lines.back(), countLine(converted, 0, static_cast<int>(kScreens) - converted));
}

} // namespace
} // namespace tagshift::e2e
