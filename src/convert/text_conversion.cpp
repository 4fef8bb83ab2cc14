/*
 * Moves text from source to destination a line at a time: read, note the facts if they are wanted,
 * translate, write. An exception from a step ends the loop at once, and what was noted by then
 * stays with the caller, who owns the facts and both files.
 */
#include "convert/text_conversion.h"

#include "convert/translate.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tagshift::convert {

namespace {

constexpr char kAvatarCommand = '\x16';
constexpr char kLineFeed = '\n';

bool isCodeByte(char byte) {
  return byte == kCtrlF || byte == kCtrlK;
}

// Takes the line number from facts.lines, so the line must be counted before this call. LFs are
// summed over the lines, while the Avatar search stops after its first find.
void noteLine(ConversionFacts &facts, std::string_view line) {
  facts.lineFeedsInLines += lineFeedsIn(line);
  if (facts.avatarBeforeCode) {
    return;
  }
  if (const auto column = avatarByteBeforeCode(line)) {
    facts.avatarBeforeCode = TextPlace{facts.lines, *column};
  }
}

// One loop for both callers: `facts` is null where nothing is watched, so
// that the one-file program pays a test per line and no more.
void convertLines(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                  MacroForm form, ConversionFacts *facts) {
  // Reused for every line, so that converting allocates nothing per line.
  std::string line;
  line.reserve(runtime::kMaxTextLength);
  auto converted = std::make_unique<TranslationBuffer>();
  bool ended = false;
  // The end is tested only after a read, so even an empty source is read once.
  while (!ended) {
    if (facts == nullptr) {
      source.readLine(line);
    } else {
      ++facts->lines;
      try {
        source.readLine(line);
      } catch (const runtime::RunTimeError &) {
        facts->failedLineHeldLineFeed = line.find(kLineFeed) != std::string::npos;
        throw;
      }
      noteLine(*facts, line);
    }
    ended = source.atEnd();
    // The translated text lies in the buffer that the next call overwrites, so it is written
    // before another line is read.
    destination.writeLine(translateLine(line, form, *converted));
  }
}

} // namespace

std::uint64_t lineFeedsIn(std::string_view line) {
  std::uint64_t count = 0;
  for (std::size_t position = line.find(kLineFeed); position != std::string_view::npos;
       position = line.find(kLineFeed, position + 1)) {
    ++count;
  }
  return count;
}

// Gives the column of the code byte, not of the 22: in the bytes A, 22, Ctrl-F, B the 22 is at
// offset 1 and the result is 3. A 22 that ends the line has nothing after it and is left out.
std::optional<std::size_t> avatarByteBeforeCode(std::string_view line) {
  std::size_t position = line.find(kAvatarCommand);
  while (position != std::string_view::npos && position + 1 < line.size()) {
    if (isCodeByte(line[position + 1])) {
      return position + 2;
    }
    position = line.find(kAvatarCommand, position + 1);
  }
  return std::nullopt;
}

void convertText(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                 MacroForm form) {
  convertLines(source, destination, form, nullptr);
}

void convertText(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                 MacroForm form, ConversionFacts &facts) {
  convertLines(source, destination, form, &facts);
}

} // namespace tagshift::convert
