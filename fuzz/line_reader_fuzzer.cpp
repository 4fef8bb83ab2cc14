// The line reader against a plain model of the line rules, over a source
// that hands out its bytes in blocks of a size the first input byte picks
// (as a pipe or a slow disk may). Every line must be the model's, hold no
// NUL, no Ctrl-Z and no CR but one right after an LF, and the lines joined
// with the line ends they used must give back the text less its NULs.
#include "fuzz_check.h"

#include "runtime/run_time_error.h"
#include "runtime/text.h"
#include "runtime/text_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::fuzz {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr char kNul = '\0';

class ChoppedSource : public runtime::ByteBlockSource {
public:
  ChoppedSource(std::string_view bytes, std::size_t blockSize)
      : bytes_(bytes), blockSize_(blockSize) {}

  std::size_t readBlock(char *buffer, std::size_t capacity) override {
    const std::size_t count = std::min({capacity, blockSize_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return count;
  }

private:
  std::string_view bytes_;
  std::size_t blockSize_;
};

enum class Ending { TextEnded, InputPastEnd, LineTooLong };

struct Reading {
  std::vector<std::string> lines;
  std::vector<std::string> lineEnds; // the model's only: CR, CR LF or none
  Ending ending = Ending::TextEnded;
};

// The rules, byte by byte: the text ends at the first Ctrl-Z; NULs are
// dropped; a CR ends the line unless the byte before it, in this line, was
// an LF; one LF right after the ending CR belongs to the line end.
Reading modelReading(std::string_view input) {
  const std::string_view text = input.substr(0, input.find(kCtrlZ));
  Reading reading;
  if (text.empty()) {
    reading.ending = Ending::InputPastEnd;
    return reading;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    std::string line;
    std::string lineEnd;
    bool afterLineFeed = false;
    for (; i < text.size(); ++i) {
      const char byte = text[i];
      if (byte == kNul) {
        afterLineFeed = false;
        continue;
      }
      if (byte == kCarriageReturn && !afterLineFeed) {
        lineEnd = "\r";
        ++i;
        if (i < text.size() && text[i] == kLineFeed) {
          lineEnd += kLineFeed;
          ++i;
        }
        break;
      }
      line += byte;
      if (line.size() >= runtime::kMaxTextLength) {
        reading.ending = Ending::LineTooLong;
        return reading;
      }
      afterLineFeed = byte == kLineFeed;
    }
    reading.lines.push_back(line);
    reading.lineEnds.push_back(lineEnd);
  }
  return reading;
}

// The lines as a conversion run reads them: a line, then the end test.
Reading programReading(std::string_view input, std::size_t blockSize) {
  ChoppedSource source(input, blockSize);
  runtime::LineReader reader(source);
  Reading reading;
  std::string line;
  try {
    do {
      reader.readLine(line);
      reading.lines.push_back(line);
    } while (!reader.atEnd());
  } catch (const runtime::RunTimeError &error) {
    const bool pastEnd = error.number() == runtime::ErrorNumber::InputPastEnd;
    require(pastEnd || error.number() == runtime::ErrorNumber::IllegalFunctionCall,
            "reading raises only 62 and 5");
    require(!pastEnd || reading.lines.empty(), "62 only for a text that is empty");
    reading.ending = pastEnd ? Ending::InputPastEnd : Ending::LineTooLong;
  }
  return reading;
}

void requireCleanLine(std::string_view line) {
  require(line.find(kNul) == std::string_view::npos, "a line holds no NUL");
  require(line.find(kCtrlZ) == std::string_view::npos, "a line holds no Ctrl-Z");
  require(line.size() < runtime::kMaxTextLength, "a line is shorter than the longest string");
  for (std::size_t i = 0; i < line.size(); ++i) {
    require(line[i] != kCarriageReturn || (i > 0 && line[i - 1] == kLineFeed),
            "a CR in a line follows an LF directly");
  }
}

std::string withoutNuls(std::string_view text) {
  std::string result(text);
  std::erase(result, kNul);
  return result;
}

// Blocks of 1 to 255 bytes, or the whole buffer.
std::size_t blockSizeOf(std::uint8_t choice) {
  return choice == 0 ? runtime::kFileBufferSize : choice;
}

} // namespace
} // namespace tagshift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tagshift::fuzz;
  if (size < 1) {
    return 0;
  }
  const std::size_t blockSize = blockSizeOf(data[0]);
  const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
  const Reading program = programReading(input, blockSize);
  const Reading model = modelReading(input);
  require(program.ending == model.ending, "reading ends as the rules say");
  require(program.lines == model.lines, "the lines are the rules' lines");
  std::string rejoined;
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    requireCleanLine(program.lines[i]);
    rejoined += program.lines[i] + model.lineEnds[i];
  }
  if (program.ending == Ending::TextEnded) {
    const std::string_view text = input.substr(0, input.find(kCtrlZ));
    require(rejoined == withoutNuls(text),
            "the lines and their line ends give back the text less its NULs");
  }
  return 0;
}
