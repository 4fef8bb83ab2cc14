// Throughput of the two loops that touch every byte: the line reader and the
// line translation.
#include "display_file_generator.h"

#include "convert/translate.h"
#include "runtime/text.h"
#include "runtime/text_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tagshift::convert::MacroForm;

constexpr std::uint64_t kSeed = 1;
// 240 is a multiple of kCodeEvery, so the line holds 8 codes, the last one in its final two bytes.
constexpr std::size_t kLineLength = 240;
constexpr std::size_t kCodeEvery = 30;
constexpr std::size_t kFileSize = std::size_t{1024} * 1024;

// Reads the value given by Arg at registration: 0 for the long form, 1 for the short. A benchmark
// registered without Arg has no range(0) to read.
MacroForm formOf(const benchmark::State &state) {
  return state.range(0) == 0 ? MacroForm::Long : MacroForm::Short;
}

void translateLineWithCodeEvery30Bytes(benchmark::State &state) {
  const std::string line = tagshift::bench::lineWithCodes(kLineLength, kCodeEvery, kSeed);
  const MacroForm form = formOf(state);
  // Allocated once before the timed loop, so the rate shows translation and not allocation.
  auto buffer = std::make_unique<tagshift::convert::TranslationBuffer>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tagshift::convert::translateLine(line, form, *buffer).data());
  }
  // Counts input bytes, not the bytes of the translation, so the two forms are measured against
  // the same amount of work.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(translateLineWithCodeEvery30Bytes)->ArgName("short")->Arg(0)->Arg(1);

// The lines of a generated display file, without their line ends.
std::vector<std::string> generatedLines() {
  const std::string file = tagshift::bench::generateDisplayFile(kFileSize, kSeed);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Relies on the generated file ending in CR LF: after the last pair `start` equals the file's
  // size, the search fails and no text is left over. "ab", CR LF, "cd", CR LF gives ends at 2 and
  // 6.
  for (std::size_t end = file.find("\r\n"); end != std::string::npos;
       end = file.find("\r\n", start)) {
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void translateLinesOfGeneratedFile(benchmark::State &state) {
  const std::vector<std::string> lines = generatedLines();
  const MacroForm form = formOf(state);
  std::size_t bytes = 0;
  for (const std::string &line : lines) {
    bytes += line.size();
  }
  auto buffer = std::make_unique<tagshift::convert::TranslationBuffer>();
  for (auto _ : state) {
    for (const std::string &line : lines) {
      // An empty line adds nothing to `bytes` either, so skipping it leaves the rate correct.
      if (!line.empty()) {
        benchmark::DoNotOptimize(tagshift::convert::translateLine(line, form, *buffer).data());
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(translateLinesOfGeneratedFile)->ArgName("short")->Arg(0)->Arg(1);

// Hands out a text in 512-byte blocks, as reads of a file in the page cache
// do, without the system calls.
class MemorySource : public tagshift::runtime::ByteBlockSource {
public:
  // Keeps only a view, so the text must outlive the source.
  explicit MemorySource(std::string_view text) : text_(text) {}
  std::size_t readBlock(char *buffer, std::size_t capacity) override {
    // `position_` never passes the end, so the subtraction cannot wrap. Once all is handed out the
    // count is 0, and stays 0 on further calls.
    const std::size_t count = std::min(capacity, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, count);
    position_ += count;
    return count;
  }

private:
  std::string_view text_;
  std::size_t position_ = 0;
};

void readLinesOfGeneratedFile(benchmark::State &state) {
  const std::string file = tagshift::bench::generateDisplayFile(kFileSize, kSeed);
  std::string line;
  line.reserve(tagshift::runtime::kMaxTextLength);
  for (auto _ : state) {
    // Source and reader are made anew for each pass, because the source only moves forward and
    // would be empty on the second.
    MemorySource source(file);
    tagshift::runtime::LineReader reader(source);
    do {
      reader.readLine(line);
      benchmark::DoNotOptimize(line.data());
    } while (!reader.atEnd());
  }
  // The line ends count here, as the reader has to pass over them; the translation benchmark on
  // the same file leaves them out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(readLinesOfGeneratedFile);

} // namespace

BENCHMARK_MAIN();
