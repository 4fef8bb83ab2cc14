#include "runtime/run_time_error.h"
#include "runtime/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tagshift::runtime {
namespace {

// Hands out a text in blocks of a chosen size, as short reads would.
class MemorySource : public ByteBlockSource {
public:
  MemorySource(std::string text, std::size_t blockSize)
      : text_(std::move(text)), blockSize_(blockSize) {}

  std::size_t readBlock(char *buffer, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, blockSize_, text_.size() - position_});
    std::copy_n(text_.data() + position_, count, buffer);
    position_ += count;
    ++reads_;
    return count;
  }
  std::size_t consumed() const { return position_; }

private:
  std::string text_;
  std::size_t blockSize_;
  std::size_t position_ = 0;
  int reads_ = 0;
};

// Reads lines the way the conversion run does: read, then test for the end.
std::vector<std::string> linesOf(const std::string &text, std::size_t blockSize) {
  MemorySource source(text, blockSize);
  LineReader reader(source);
  std::vector<std::string> lines;
  std::string line;
  do {
    reader.readLine(line);
    lines.push_back(line);
  } while (!reader.atEnd());
  return lines;
}

std::string bytes(std::string_view text) {
  return std::string(text);
}

struct ReaderCase {
  const char *rule;
  std::string text;
  std::vector<std::string> lines;
};

const ReaderCase kCases[] = {
    {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
    {"a Ctrl-Z and more after the last CR LF", "a\r\nb\r\n\x1a\r\nSAUCE00", {"a", "b"}},
    {"CR LF CR LF at the end gives one empty line", "a\r\n\r\n", {"a", ""}},
    {"a last line without a CR", "a\r\nb", {"a", "b"}},
    {"CR LF LF: the second LF begins a line", "a\r\n\n", {"a", "\n"}},
    {"a Ctrl-Z inside a line ends the text",
     "a\r\nbc\x1a"
     "de\r\nf",
     {"a", "bc"}},
    {"LF-only line ends read as one line", "a\nb\nc\n", {"a\nb\nc\n"}},
    {"LF CR never ends a line", "a\n\rb\n\rc\r\n", {"a\n\rb\n\rc"}},
    {"a CR after LF CR ends it", "a\n\r\rb", {"a\n\r", "b"}},
    {"lone CRs end lines", "a\rb\rc", {"a", "b", "c"}},
    {"only one LF belongs to a line end", "a\r\n\nb\r\n", {"a", "\nb"}},
    {"LF CR as line ends after a first CR LF", "x\r\n\n\ry\n\r", {"x", "\n\ry\n\r"}},
    {"NULs are dropped", bytes({"\0a\0\0b\0\r\n\0c", 10}), {"ab", "c"}},
    {"a file of one empty line", "\r\n", {""}},
    {"a NUL left after the last line is still a byte", bytes({"a\r\n\0", 4}), {"a", ""}},
    {"the byte after a CR is looked at as it is", bytes({"a\r\0\nb", 5}), {"a", "\nb"}},
    {"a Ctrl-Z right after a CR", "a\r\x1a\n", {"a"}},
    {"control bytes and high bytes stay",
     "\x1b[0m\x06"
     "A\x0b\xff\r\n",
     {"\x1b[0m\x06"
      "A\x0b\xff"}},
};

TEST(LineReader, SplitsLinesAsTheRulesSayInAnyBlockSize) {
  for (const auto &c : kCases) {
    for (const std::size_t blockSize :
         {kFileBufferSize, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.rule) + ", blocks of " + std::to_string(blockSize));
      EXPECT_EQ(linesOf(c.text, blockSize), c.lines);
    }
  }
}

TEST(LineReader, LineEndsSplitAcrossTheBufferBoundary) {
  // The CR is the 512th byte, its LF the first of the next block.
  const std::string first(511, 'x');
  const std::string text = first + "\r\n" + "y\r\n";
  EXPECT_EQ(linesOf(text, kFileBufferSize), (std::vector<std::string>{first, "y"}));
  // An LF CR pair split the same way.
  const std::string joined = std::string(511, 'x') + "\n\rz\r\n";
  EXPECT_EQ(linesOf(joined, kFileBufferSize),
            (std::vector<std::string>{std::string(511, 'x') + "\n\rz"}));
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

TEST(LineReader, SpecialBytesAtEveryPlaceOfTheFirstBlocks) {
  // Across the vectors of the first two 512-byte blocks and their borders.
  const std::string after(40, 'y');
  for (std::size_t place = 0; place < 2 * kFileBufferSize + 40; ++place) {
    SCOPED_TRACE("at " + std::to_string(place));
    const std::string before(place, 'x');
    using Lines = std::vector<std::string>;
    ASSERT_EQ(linesOf(joined({before, "\r\n", after}), kFileBufferSize), (Lines{before, after}));
    ASSERT_EQ(linesOf(joined({before, {"\0", 1}, after}), kFileBufferSize),
              (Lines{joined({before, after})}));
    const std::string lineFeedReturn = joined({before, "\n\r", after});
    ASSERT_EQ(linesOf(lineFeedReturn, kFileBufferSize), (Lines{lineFeedReturn}));
    if (place > 0) {
      ASSERT_EQ(linesOf(joined({before, "\x1a", after}), kFileBufferSize), (Lines{before}));
    }
  }
}

ErrorNumber firstReadError(const std::string &text) {
  MemorySource source(text, kFileBufferSize);
  LineReader reader(source);
  std::string line;
  try {
    reader.readLine(line);
  } catch (const RunTimeError &error) {
    return error.number();
  }
  return ErrorNumber{};
}

TEST(LineReader, AskingForALineOfAnEmptyTextIsInputPastEnd) {
  EXPECT_EQ(firstReadError(""), ErrorNumber::InputPastEnd);
  EXPECT_EQ(firstReadError("\x1a"
                           "after"),
            ErrorNumber::InputPastEnd);
}

TEST(LineReader, ALineReachingTheLongestStringIsAnIllegalFunctionCall) {
  const std::string longest(32766, 'x');
  EXPECT_EQ(linesOf(longest + "\r\n", kFileBufferSize), std::vector<std::string>{longest});
  EXPECT_EQ(firstReadError(longest + "x\r\n"), ErrorNumber::IllegalFunctionCall);
  EXPECT_EQ(firstReadError(std::string(40000, 'x')), ErrorNumber::IllegalFunctionCall);
}

TEST(LineReader, NothingAfterACtrlZIsRead) {
  const std::string text = "a\r\n\x1a" + std::string(5000, 'z');
  MemorySource source(text, kFileBufferSize);
  LineReader reader(source);
  std::string line;
  reader.readLine(line);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(source.consumed(), kFileBufferSize); // one block, nothing more
}

// ---- Lone LFs as line ends, and what the reader keeps of its reading

// Each line with how it ended, read with the chosen line ends.
struct EndedLine {
  std::string text;
  LineEnd end;
  bool operator==(const EndedLine &) const = default;
};

std::vector<EndedLine> endedLinesOf(const std::string &text, std::size_t blockSize, LineEnds ends) {
  MemorySource source(text, blockSize);
  LineReader reader(source, ends);
  std::vector<EndedLine> lines;
  std::string line;
  do {
    reader.readLine(line);
    lines.push_back({line, reader.lastLineEnd()});
  } while (!reader.atEnd());
  // Finding the end of the text, a Ctrl-Z too, leaves the last line's end.
  EXPECT_EQ(reader.lastLineEnd(), lines.back().end);
  return lines;
}

struct EndingCase {
  const char *rule;
  std::string text;
  LineEnds ends;
  std::vector<EndedLine> lines;
};

constexpr auto kCr = LineEnds::CarriageReturn;
constexpr auto kLf = LineEnds::AlsoLineFeed;

const EndingCase kEndingCases[] = {
    {"each kind of line end",
     "a\r\nb\rc",
     kCr,
     {{"a", LineEnd::CrLf}, {"b", LineEnd::Cr}, {"c", LineEnd::EndOfText}}},
    {"a last line ended by a Ctrl-Z",
     "a\r\nb\x1az",
     kCr,
     {{"a", LineEnd::CrLf}, {"b", LineEnd::EndOfText}}},
    {"without the option an LF stays in the line", "a\nb\n", kCr, {{"a\nb\n", LineEnd::EndOfText}}},
    {"with it a lone LF ends a line", "a\nb\n", kLf, {{"a", LineEnd::Lf}, {"b", LineEnd::Lf}}},
    {"with it CR LF is still one line end",
     "a\r\nb\nc",
     kLf,
     {{"a", LineEnd::CrLf}, {"b", LineEnd::Lf}, {"c", LineEnd::EndOfText}}},
    {"with it LF CR is two line ends",
     "a\n\rb",
     kLf,
     {{"a", LineEnd::Lf}, {"", LineEnd::Cr}, {"b", LineEnd::EndOfText}}},
    {"with it CR LF LF gives an empty line",
     "a\r\n\nb\n",
     kLf,
     {{"a", LineEnd::CrLf}, {"", LineEnd::Lf}, {"b", LineEnd::Lf}}},
    {"with it NULs are still dropped",
     bytes({"a\0\nb\0", 5}),
     kLf,
     {{"a", LineEnd::Lf}, {"b", LineEnd::EndOfText}}},
    {"with it a Ctrl-Z after an LF ends the text", "a\n\x1a\n", kLf, {{"a", LineEnd::Lf}}},
    {"a Ctrl-Z after CR LF", "a\r\n\x1a", kCr, {{"a", LineEnd::CrLf}}},
};

TEST(LineReader, TellsHowEachLineEndedInAnyBlockSize) {
  for (const auto &c : kEndingCases) {
    for (const std::size_t blockSize : {kFileBufferSize, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(std::string(c.rule) + ", blocks of " + std::to_string(blockSize));
      EXPECT_EQ(endedLinesOf(c.text, blockSize, c.ends), c.lines);
    }
  }
}

TEST(LineReader, LoneLineFeedsEndLinesAcrossTheBufferBoundary) {
  // The LF is the 512th byte.
  const std::string first(511, 'x');
  EXPECT_EQ(endedLinesOf(first + "\ny\n", kFileBufferSize, kLf),
            (std::vector<EndedLine>{{first, LineEnd::Lf}, {"y", LineEnd::Lf}}));
}

struct TextEndFacts {
  std::uint64_t nulBytes;
  bool endedAtCtrlZ;
  std::uint64_t ctrlZOffset;
  bool operator==(const TextEndFacts &) const = default;
};

TextEndFacts textEndFactsOf(const std::string &text, std::size_t blockSize) {
  MemorySource source(text, blockSize);
  LineReader reader(source);
  std::string line;
  do {
    reader.readLine(line);
  } while (!reader.atEnd());
  return {reader.nulBytesDropped(), reader.endedAtCtrlZ(),
          reader.endedAtCtrlZ() ? reader.ctrlZOffset() : 0};
}

TEST(LineReader, CountsTheNulsDroppedAndFindsTheCtrlZ) {
  const std::string far = std::string(1000, 'x') + "\r\n" + std::string(30, 'y');
  const struct {
    const char *rule;
    std::string text;
    TextEndFacts facts;
  } cases[] = {
      {"no NUL, no Ctrl-Z", "a\r\nb\r\n", {0, false, 0}},
      {"NULs in and between lines", bytes({"\0a\0\r\n\0b", 7}), {3, false, 0}},
      {"a Ctrl-Z inside a line",
       "ab\x1a"
       "cd",
       {0, true, 2}},
      {"a Ctrl-Z after the last line end", "a\r\n\x1aSAUCE00", {0, true, 3}},
      {"a Ctrl-Z in a later block", far + "\x1a", {0, true, 1032}},
      {"NULs after the Ctrl-Z are not read", bytes({"a\x1a\0\0", 4}), {0, true, 1}},
  };
  for (const auto &c : cases) {
    for (const std::size_t blockSize : {kFileBufferSize, std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.rule) + ", blocks of " + std::to_string(blockSize));
      EXPECT_EQ(textEndFactsOf(c.text, blockSize), c.facts);
    }
  }
}

} // namespace
} // namespace tagshift::runtime
