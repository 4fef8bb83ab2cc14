// Writes a generated display file: tagshift_bench_generate SIZE SEED FILE.
// SIZE is a number of bytes with an optional K or M (KiB, MiB).
#include "display_file_generator.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

// Gives no value for text without digits, such as a bare "K", and for anything after the number
// but one suffix. "4K" gives 4096.
std::optional<std::size_t> parseSize(std::string_view text) {
  std::size_t unit = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'M')) {
    unit = text.back() == 'K' ? 1024 : 1024 * 1024;
    text.remove_suffix(1);
  }
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // The division tests for overflow before the product is formed, so `count * unit` on the next
  // line cannot wrap.
  if (error != std::errc() || end != text.data() + text.size() || count > SIZE_MAX / unit ||
      count * unit < 2) {
    return std::nullopt;
  }
  return count * unit;
}

// The whole text must be decimal digits that fit 64 bits: "12x" and "-1" are both refused.
std::optional<std::uint64_t> parseSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return seed;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: tagshift_bench_generate SIZE[K|M] SEED FILE\n", stderr);
    return 1;
  }
  const auto size = parseSize(argv[1]);
  const auto seed = parseSeed(argv[2]);
  if (!size || !seed) {
    std::fputs("tagshift_bench_generate: SIZE must be 2 bytes or more, SEED a number\n", stderr);
    return 1;
  }
  const std::string file = tagshift::bench::generateDisplayFile(*size, *seed);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // Closing flushes what the stream still buffers, so the test after it also catches a late write
  // error. A failed open ends up there too, since it leaves the stream in a failed state.
  out.close();
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
