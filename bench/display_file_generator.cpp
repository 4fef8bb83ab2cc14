/*
 * Builds test text whose bytes depend only on the arguments and the macro table. Each call seeds
 * its own SeededRandom and takes every choice from it, so adding, dropping or reordering a draw
 * changes what a seed yields from there on. generateDisplayFile lends it to a LineBuilder, asks
 * for one line body after another and adds the line ends itself; the builder's countdown to the
 * next control code runs on across lines. lineWithCodes does without the builder and puts codes at
 * fixed offsets, drawing only the table entry.
 */
#include "display_file_generator.h"

#include "convert/macro_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tagshift::bench {

namespace {

constexpr std::size_t kShortestLine = 20;
constexpr std::size_t kLongestLine = 300;
constexpr std::size_t kFewestBytesBetweenCodes = 16;
constexpr std::size_t kMostBytesBetweenCodes = 64;
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kBlocks = "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf";
constexpr std::string_view kLineArt =
    "\xc4\xcd\xb3\xba\xda\xbf\xc0\xd9\xc9\xbb\xc8\xbc\xc3\xb4\xc2\xc1\xc5";
constexpr std::array<std::string_view, 16> kWords{
    "Welcome", "to",     "the",  "board", "Files", "Messages", "Doors", "Sysop",
    "Node",    "[Q]uit", "Your", "last",  "call",  "was",      "on",    "Bulletins"};

class LineBuilder {
public:
  explicit LineBuilder(SeededRandom &random) : random_(random) {}

  // Appends pieces until `line` holds `length` bytes. A piece is never cut:
  // where it does not fit, blanks fill the rest of the line. A code may come
  // a piece later than due, but never splits one.
  void fill(std::string &line, std::size_t length) {
    const std::size_t target = line.size() + length;
    while (line.size() < target) {
      const std::size_t room = target - line.size();
      // With one byte left the code has to wait: untilCode_ stays 0 while a blank fills the line,
      // and the next line opens with the code.
      if (untilCode_ == 0 && room >= 2) {
        appendCode(line);
        continue;
      }
      std::string piece = nextPiece();
      if (piece.size() > room) {
        piece.assign(room, ' ');
      }
      // Takes off no more than is left, since the unsigned count would wrap: 3 left and an 8-byte
      // piece give 0.
      untilCode_ -= std::min(untilCode_, piece.size());
      line += piece;
    }
  }

private:
  void appendCode(std::string &line) {
    const auto &table = convert::kMacroTable;
    const convert::MacroEntry &entry = table[random_.between(0, table.size() - 1)];
    line += entry.codeByte;
    line += entry.selector;
    // The drawn distance runs from the start of one code to the next, so the code's own two bytes
    // come off: a draw of 16 leaves 14.
    untilCode_ = random_.between(kFewestBytesBetweenCodes, kMostBytesBetweenCodes) - 2;
  }

  std::string nextPiece() {
    switch (random_.between(0, 9)) {
    case 0:
    case 1:
      return colourSequence();
    case 2:
      return cursorSequence();
    case 3:
    case 4:
      return run(kBlocks);
    case 5:
      return run(kLineArt);
    default:
      return std::string(kWords[random_.between(0, kWords.size() - 1)]) + ' ';
    }
  }

  std::string colourSequence() {
    std::string sequence = "\x1b[";
    sequence += random_.between(0, 1) == 0 ? "0;" : "1;";
    sequence += std::to_string(30 + random_.between(0, 7));
    // The background is left out about half the time. Draws of 1, 4, 0 and 1 give ESC [1;34;41m.
    if (random_.between(0, 1) == 0) {
      sequence += ';' + std::to_string(40 + random_.between(0, 7));
    }
    return sequence + 'm';
  }

  std::string cursorSequence() {
    static constexpr std::string_view kMoves = "CAKH";
    const char move = kMoves[random_.between(0, kMoves.size() - 1)];
    if (move == 'K' || move == 'H') {
      return std::string("\x1b[") + move;
    }
    return "\x1b[" + std::to_string(random_.between(1, 40)) + move;
  }

  std::string run(std::string_view bytes) {
    std::string run;
    const std::size_t length = random_.between(3, 20);
    for (std::size_t i = 0; i < length; ++i) {
      run += bytes[random_.between(0, bytes.size() - 1)];
    }
    return run;
  }

  SeededRandom &random_;
  std::size_t untilCode_ = kFewestBytesBetweenCodes;
};

} // namespace

std::uint64_t SeededRandom::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  std::uint64_t mixed = state_;
  mixed = (mixed ^ (mixed >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  mixed = (mixed ^ (mixed >> 27U)) * 0x94d049bb133111ebULL;
  return mixed ^ (mixed >> 31U);
}

// `low` must not exceed `high`. For 16 and 64 the span is 49, so the remainder is 0 to 48 and the
// result 16 to 64.
std::size_t SeededRandom::between(std::size_t low, std::size_t high) {
  return low + static_cast<std::size_t>(next() % (high - low + 1));
}

std::string generateDisplayFile(std::size_t size, std::uint64_t seed) {
  SeededRandom random(seed);
  LineBuilder builder(random);
  std::string file;
  file.reserve(size);
  // A normal line is only started while the room left after it is at least
  // a shortest line, so the last line never has to be cut below zero.
  constexpr std::size_t kRoomForTwoLines = kLongestLine + kShortestLine + 2 * kLineEnd.size();
  // With exactly 324 bytes left, a 300-byte line and its end take 302 and leave 22, just enough
  // for 20 bytes and CR LF.
  while (size - file.size() >= kRoomForTwoLines) {
    builder.fill(file, random.between(kShortestLine, kLongestLine));
    file += kLineEnd;
  }
  // A size of 2 skips the loop, asks for 0 bytes here and returns CR LF alone.
  builder.fill(file, size - file.size() - kLineEnd.size());
  file += kLineEnd;
  return file;
}

std::string lineWithCodes(std::size_t length, std::size_t codeEvery, std::uint64_t seed) {
  SeededRandom random(seed);
  const auto &table = convert::kMacroTable;
  static constexpr std::string_view kOrdinary = "\x1b[1;33mHello \xdb\xb0\xb1\xc4\xcd";
  std::string line;
  line.reserve(length);
  while (line.size() < length) {
    // `codeEvery` must be at least 2. At 30, codes start at 28, 58 and 88, so each ends on a
    // multiple of 30; where only one byte is left, an ordinary byte goes there instead.
    const bool codeHere = line.size() % codeEvery == codeEvery - 2 && line.size() + 2 <= length;
    if (codeHere) {
      const convert::MacroEntry &entry = table[random.between(0, table.size() - 1)];
      line += entry.codeByte;
      line += entry.selector;
      continue;
    }
    line += kOrdinary[line.size() % kOrdinary.size()];
  }
  return line;
}

} // namespace tagshift::bench
