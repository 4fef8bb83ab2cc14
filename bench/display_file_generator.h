// Display files that look like real ones, made from a seed so that the same
// seed and size always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tagshift::bench {

// splitmix64: small, fast and the same on every compiler and library, which
// the distributions of <random> are not.
class SeededRandom {
public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number from `low` to `high`, both included.
  std::size_t between(std::size_t low, std::size_t high);

private:
  std::uint64_t state_;
};

// `size` bytes (at least 2) of CR LF lines of 20 to 300 bytes: ANSI colour
// and cursor sequences, CP437 block and line art, words, and a control code
// of the macro table every 16 to 64 bytes. Free of the bytes whose line rules
// other tools do not share: no NUL, no Ctrl-Z, no CR or LF inside a line.
// The last line is shorter where the size demands it.
std::string generateDisplayFile(std::size_t size, std::uint64_t seed);

// One line of `length` bytes with a control code every `codeEvery` bytes
// (the code's two bytes included), the rest ordinary display bytes.
std::string lineWithCodes(std::size_t length, std::size_t codeEvery, std::uint64_t seed);

} // namespace tagshift::bench
