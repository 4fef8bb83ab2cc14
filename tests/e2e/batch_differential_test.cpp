// tagshift-batch against tagshift, file by file: every file that
// `tagshift LF X` (or SF) converts with status 0 comes out of the batch
// with the same bytes, and every file that tagshift stops on is reported
// stopped or failed by the batch, which leaves no output for it. The files:
// the real display files of the corpus, files shaped at the seams of the
// line rules, and random files made from fixed seeds.
#include "batch_support.h"
#include "display_file_generator.h"
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::e2e {
namespace {

namespace fs = std::filesystem;
using bench::SeededRandom;

struct Sample {
  std::string label; // where the bytes come from, for the messages
  std::string bytes;
};

// ---- The files.

std::vector<Sample> corpusSamples() {
  std::vector<Sample> samples;
  for (const fs::directory_entry &entry : fs::directory_iterator(kCorpus)) {
    if (entry.is_regular_file() && entry.path().extension() != ".md") {
      samples.push_back({entry.path().filename().string(), readFile(entry.path())});
    }
  }
  return samples;
}

constexpr std::string_view kCrLf = "\r\n";

// A line of `length` bytes with codes of the table in it, and CR LF.
std::string lineOf(std::size_t length, std::uint64_t seed) {
  return bench::lineWithCodes(length, 37, seed) + std::string(kCrLf);
}

// Files at the seams: the 255-byte pieces of a line, the 512-byte buffers
// of both files, the longest line and the longest output line.
std::vector<Sample> seamSamples() {
  std::vector<Sample> samples;
  for (const std::size_t length :
       {255U, 256U, 510U, 511U, 512U, 513U, 1023U, 1024U, 1025U, 32766U, 32767U}) {
    samples.push_back(
        {"a line of " + std::to_string(length) + " bytes", lineOf(length, length) + "tail\r\n"});
  }
  const std::string x511(511, 'x');
  samples.push_back({"CR at byte 511, its LF at 512", x511 + "\r\n" + lineOf(600, 1)});
  samples.push_back({"a code split by the buffer's end", x511 + "\x06" + "A\r\n"});
  samples.push_back({"a Ctrl-Z right after the first buffer", x511 + "\r\x1a" + lineOf(40, 2)});
  samples.push_back({"a lacking code in the second buffer", lineOf(600, 3) + "\x0bW\r\n"});
  // Ctrl-K ? grows by 13 bytes in the long form and by 4 in the short one.
  for (const std::size_t length : {32752U, 32753U, 32763U, 32764U}) {
    samples.push_back({"an output line near the longest, from " + std::to_string(length) + " bytes",
                       std::string(length, 'x') + "\x0b?\r\n"});
  }
  std::string lfLines;
  while (lfLines.size() < 33000) {
    lfLines += "an LF-only line \x06"
               "A\n";
  }
  samples.push_back({"33,000 bytes of LF-only lines", lfLines});
  return samples;
}

enum class LineEnds { CrLf, Cr, Lf, Mixed };

std::string withLineEnds(std::string_view crLfText, LineEnds ends, SeededRandom &random) {
  static constexpr std::string_view kEnds[] = {"\r\n", "\r", "\n", "\n\r"};
  std::string text;
  std::size_t start = 0;
  for (std::size_t end = crLfText.find(kCrLf); end != std::string_view::npos;
       end = crLfText.find(kCrLf, start)) {
    text += crLfText.substr(start, end - start);
    const std::size_t choice =
        ends == LineEnds::Mixed ? random.between(0, 3) : static_cast<std::size_t>(ends);
    text += kEnds[choice];
    start = end + kCrLf.size();
  }
  text += crLfText.substr(start);
  return text;
}

void insertAtRandom(std::string &text, std::string_view bytes, SeededRandom &random) {
  text.insert(random.between(0, text.size()), bytes);
}

// Codes the table lacks, and a code byte that ends its line.
constexpr std::string_view kLackingCodes[] = {"\x0bW", "\x06z", "\x0b\x07", "\x06\r\n"};

// A display file as the benchmarks make them, then changed by the seed:
// its line ends, NULs, a code the table lacks, a Ctrl-Z with bytes after it.
std::string seededDisplayFile(std::uint64_t seed) {
  SeededRandom random(seed);
  std::string text = bench::generateDisplayFile(random.between(64, 4096), seed);
  text = withLineEnds(text, static_cast<LineEnds>(seed % 4), random);
  if (random.between(0, 2) == 0) {
    for (std::size_t count = random.between(1, 20); count > 0; --count) {
      insertAtRandom(text, std::string_view("\0", 1), random);
    }
  }
  if (random.between(0, 3) == 0) {
    insertAtRandom(text, kLackingCodes[random.between(0, 3)], random);
  }
  if (random.between(0, 3) == 0) {
    insertAtRandom(text, "\x1a", random);
  }
  if (random.between(0, 5) == 0) {
    text += "\x1aSAUCE00" + std::string(121, ' ');
  }
  return text;
}

constexpr std::uint64_t kSeeds = 24;

std::vector<Sample> seededSamples() {
  std::vector<Sample> samples = seamSamples();
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    samples.push_back({"seed " + std::to_string(seed), seededDisplayFile(seed)});
  }
  return samples;
}

// ---- The two programs.

// How tagshift ended on one file, and what it wrote when it converted it.
struct SingleRun {
  ProgramRun run;
  std::optional<std::string> converted;
};

// tagshift takes a short name only, so each file is X.ANS in a folder of
// its own.
SingleRun runTagshift(const Sample &sample, MacroForm form, const fs::path &folder) {
  fs::create_directories(folder);
  writeFile(folder / "X.ANS", sample.bytes);
  RunOptions options;
  options.workingDirectory = folder;
  SingleRun single{runTheProgram({formArgument(form), "X"}, options), std::nullopt};
  if (single.run.exited && single.run.exitStatus == kDone) {
    single.converted = readFile(folder / "X.CVT");
  }
  return single;
}

std::string batchName(std::size_t index) {
  std::string number = std::to_string(index + 1);
  number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
  return "F" + number + ".ANS";
}

// The batch's line for a file, or empty.
std::string lineFor(const std::vector<std::string> &lines, const std::string &shown) {
  for (const std::string &line : lines) {
    for (const char *kind : {"converted: ", "stopped: ", "failed: "}) {
      const std::string prefix = kind + shown;
      if (line.starts_with(prefix) && (line.size() == prefix.size() || line[prefix.size()] == ' ' ||
                                       line[prefix.size()] == ':')) {
        return line;
      }
    }
  }
  return {};
}

class BatchAgainstTagshift : public ::testing::TestWithParam<std::tuple<const char *, MacroForm>> {
protected:
  void SetUp() override {
    if (const char *reason = batchProgramMissing()) {
      GTEST_SKIP() << reason;
    }
  }

  // Runs both programs on every sample and compares them.
  void compare(const std::vector<Sample> &samples, MacroForm form) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      putFile(work_.path() / "in" / batchName(i), samples[i].bytes);
    }
    std::vector<std::string> arguments = {"-o", "out", "in"};
    if (form == MacroForm::Short) {
      arguments.insert(arguments.begin(), "-s");
    }
    const ProgramRun batch = runTheBatchIn(work_.path(), arguments);
    const std::vector<std::string> lines = reportLines(batch.standardOutput);
    int converted = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const SingleRun single =
          runTagshift(samples[i], form, work_.path() / "single" / std::to_string(i));
      converted += single.converted ? 1 : 0;
      expectTheSame(samples[i], single, lineFor(lines, shownPath({"in", batchName(i)})),
                    work_.path() / "out" / batchName(i));
    }
    EXPECT_EQ(temporaryFilesIn(work_.path() / "out"), std::vector<std::string>{});
    const int others = static_cast<int>(samples.size()) - converted;
    ASSERT_FALSE(lines.empty());
    // Whether the batch calls them stopped or failed, they are counted.
    EXPECT_TRUE(lines.back() == countLine(converted, others) ||
                lines.back() == countLine(converted, 0, others) ||
                lines.back().starts_with(countLine(converted) + ", "))
        << lines.back();
    EXPECT_TRUE(endedWith(batch, others == 0 ? kAllConverted : kSomeNotConverted));
    std::printf("%zu files compared: %d converted by both\n", samples.size(), converted);
  }

private:
  static void expectTheSame(const Sample &sample, const SingleRun &single, const std::string &line,
                            const fs::path &output) {
    const int status = single.run.exitStatus;
    ASSERT_TRUE(single.run.exited &&
                (status == kDone || status == kTranslationFailed || status == kRunTimeError))
        << sample.label << ": tagshift ended " << single.run;
    if (single.converted) {
      EXPECT_TRUE(line.starts_with("converted: ")) << sample.label << ": " << line;
      ASSERT_TRUE(entryExists(output)) << sample.label << ": no output";
      EXPECT_TRUE(sameBytes(*single.converted, readFile(output))) << sample.label;
      return;
    }
    EXPECT_TRUE(line.starts_with("stopped: ") || line.starts_with("failed: "))
        << sample.label << ": tagshift ended with " << status << ", the batch said: " << line;
    // Where tagshift only says that its table lacks a code, the batch names
    // the place and the code.
    static const std::regex kLackingCode(
        "stopped: .*: line [1-9][0-9,]*, column [1-9][0-9,]*: Ctrl-[FK] .* has no macro");
    if (status == kTranslationFailed) {
      EXPECT_TRUE(std::regex_match(line, kLackingCode)) << sample.label << ": " << line;
    }
    EXPECT_FALSE(entryExists(output)) << sample.label << ": an output of a file that stopped";
  }

  TemporaryDirectory work_;
};

TEST_P(BatchAgainstTagshift, ConvertsTheSameBytes) {
  const auto [files, form] = GetParam();
  if (std::string_view(files) == "Corpus") {
    if (!fs::is_directory(kCorpus)) {
      GTEST_SKIP() << "no corpus of display files in " << kCorpus;
    }
    compare(corpusSamples(), form);
    return;
  }
  compare(seededSamples(), form);
}

INSTANTIATE_TEST_SUITE_P(e2e, BatchAgainstTagshift,
                         ::testing::Combine(::testing::Values("Corpus", "Seeded"),
                                            ::testing::Values(MacroForm::Long, MacroForm::Short)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == MacroForm::Long ? "Long" : "Short");
                         });

} // namespace
} // namespace tagshift::e2e
