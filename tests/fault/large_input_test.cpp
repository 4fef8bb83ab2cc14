// A display file far larger than any real one: it converts in one pass,
// with the memory a small one needs, into a complete destination.
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tagshift::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kScratch = TAGSHIFT_SCRATCH_DIR;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// 64 bytes, so that a MiB holds whole lines; its three codes grow it to 80.
constexpr std::string_view kLine = "\x1b[1;33mHello \x06"
                                   "A, you have \x06"
                                   "M new messages at \x0b"
                                   "I\x1b[0m...........\r\n";
constexpr std::string_view kLineConverted =
    "\x1b[1;33mHello @NAME@, you have @MSGS@ new messages at @CURRTIME@\x1b[0m...........\r\n";
static_assert(kLine.size() == 64 && kMiB % kLine.size() == 0);
constexpr std::uint64_t kLinesPerMiB = kMiB / kLine.size();
constexpr std::uint64_t kSmallMebibytes = 16;

// Written a MiB at a time, never held whole.
void writeSource(const fs::path &file, std::uint64_t mebibytes) {
  const std::string block = repeated(kLine, kLinesPerMiB);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  for (std::uint64_t i = 0; i < mebibytes && stream; ++i) {
    stream.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  stream.flush();
  ASSERT_TRUE(stream) << "cannot write " << file;
}

// Compares the destination a converted MiB at a time; returns how many
// blocks matched before the first difference.
std::uint64_t matchingBlocks(const fs::path &file, std::uint64_t mebibytes) {
  const std::string expected = repeated(kLineConverted, kLinesPerMiB);
  std::vector<char> block(expected.size());
  std::ifstream stream(file, std::ios::binary);
  for (std::uint64_t i = 0; i < mebibytes; ++i) {
    stream.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (!stream || std::memcmp(block.data(), expected.data(), block.size()) != 0) {
      return i;
    }
  }
  return mebibytes;
}

bool roomFor(const fs::path &directory, std::uint64_t bytes) {
  struct statvfs status {};
  return statvfs(directory.c_str(), &status) == 0 &&
         std::uint64_t{status.f_bavail} * status.f_frsize > bytes;
}

struct ConvertedRun {
  ProgramRun run;
  std::uint64_t destinationSize = 0;
  std::uint64_t matchingMebibytes = 0;
};

ConvertedRun convertGenerated(std::uint64_t mebibytes) {
  const TemporaryDirectory directory(kScratch);
  writeSource(directory.path() / "HUGE.ANS", mebibytes);
  RunOptions options;
  options.workingDirectory = directory.path();
  options.timeLimit = std::chrono::minutes(8);
  ConvertedRun result;
  result.run = runTheProgram({"LF", "HUGE"}, options);
  const fs::path destination = directory.path() / "HUGE.CVT";
  std::error_code missing;
  result.destinationSize = fs::file_size(destination, missing);
  result.matchingMebibytes = matchingBlocks(destination, mebibytes);
  return result;
}

TEST(LargeInput, AGibibyteSourceConvertsCompletelyWithFlatMemory) {
  // The source and its destination, 2.25 GiB together, and some room.
  if (!roomFor(kScratch, 3 * kGiB)) {
    GTEST_SKIP() << "needs 3 GiB free in " << kScratch;
  }
  // Long enough for its memory to be seen while it runs.
  const ConvertedRun small = convertGenerated(kSmallMebibytes);
  const ConvertedRun large = convertGenerated(kGiB / kMiB);
  ASSERT_TRUE(endedWith(small.run, kDone));
  EXPECT_TRUE(endedWith(large.run, kDone));
  EXPECT_TRUE(sameBytes(screen::conversionDone("HUGE.ANS", "HUGE.CVT"), large.run.standardOutput));
  EXPECT_EQ(large.destinationSize, kGiB / kLine.size() * kLineConverted.size());
  EXPECT_EQ(large.matchingMebibytes, kGiB / kMiB) << "converted MiB that match before a difference";
  ASSERT_GT(small.run.peakMemoryKib, 0) << "the small run ended before its memory was seen";
  // Sixty-four times the input may cost a few pages of bookkeeping, no more.
  constexpr long kSlackKib = 4096;
  EXPECT_LT(large.run.peakMemoryKib, small.run.peakMemoryKib + kSlackKib)
      << "peak memory " << large.run.peakMemoryKib << " KiB for 1 GiB against "
      << small.run.peakMemoryKib << " KiB for " << kSmallMebibytes << " MiB";
}

// A file whose size and offsets need more than 32 bits (a sparse one here,
// which takes no room): on a 32-bit system the program must still open,
// read and replace it, where an off_t of 32 bits makes open fail.
struct LargeFileCase {
  const char *name;
  bool largeSource;      // the source is the large file, its text ended by Ctrl-Z
  bool largeDestination; // an existing destination is the large file
};

void PrintTo(const LargeFileCase &c, std::ostream *out) {
  *out << c.name;
}

class LargeFile : public ::testing::TestWithParam<LargeFileCase> {};

// The file holds the bytes given, then zeros to just over 4 GiB.
::testing::AssertionResult makeLarge(const fs::path &file, std::string_view head) {
  writeFile(file, head);
  static_assert(sizeof(off_t) == 8, "the tests are built with 64-bit file offsets");
  constexpr off_t kSize = static_cast<off_t>(4 * kGiB + 512);
  if (::truncate(file.c_str(), kSize) != 0) {
    return ::testing::AssertionFailure() << "cannot make " << file << " 4 GiB large";
  }
  return ::testing::AssertionSuccess();
}

TEST_P(LargeFile, OverFourGibibytesIsOpenedAsAnyOther) {
  const LargeFileCase &c = GetParam();
  const TemporaryDirectory directory(kScratch);
  const fs::path source = directory.path() / "BIG.ANS";
  const fs::path destination = directory.path() / "BIG.CVT";
  if (c.largeSource) {
    ASSERT_TRUE(makeLarge(source, "A\x06"
                                  "A\r\n\x1a"));
  } else {
    writeFile(source, "A\x06"
                      "A\r\n");
  }
  if (c.largeDestination) {
    ASSERT_TRUE(makeLarge(destination, "old"));
  }
  RunOptions options;
  options.workingDirectory = directory.path();
  const ProgramRun run = runTheProgram({"LF", "BIG"}, options);
  EXPECT_TRUE(endedWith(run, kDone));
  // Read only when it is small: a destination left at 4 GiB is not held.
  const std::string_view converted = "A@NAME@\r\n";
  struct stat status {};
  ASSERT_EQ(::stat(destination.c_str(), &status), 0) << "no " << destination;
  ASSERT_EQ(status.st_size, static_cast<off_t>(converted.size()));
  EXPECT_TRUE(sameBytes(converted, readFile(destination)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFile,
                         ::testing::Values(LargeFileCase{"Source", true, false},
                                           LargeFileCase{"Destination", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tagshift::e2e
