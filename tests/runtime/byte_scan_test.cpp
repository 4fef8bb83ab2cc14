#include "runtime/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagshift::runtime {
namespace {

constexpr char kCr = '\r';
constexpr char kNul = '\0';
constexpr char kCtrlZ = '\x1a';

// Bytes that differ from a stop in one bit or sit next to it, and bytes with
// the top bit set: where a word-at-a-time test that is not exact would see
// a stop that is not there.
std::string nearMisses(std::size_t length) {
  static const std::string kNear = {'\x0c', '\x0e', '\x8d', '\x01', '\x80', '\x1b',
                                    '\x9a', '\x19', '\x5a', '\xff', '\x7f', '\x2d',
                                    '\x07', '\x0a', '\x86', '\x8b', '\x4b', '\x05'};
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    bytes += kNear[i % kNear.size()];
  }
  return bytes;
}

// Where the three finders put the first of CR, NUL and Ctrl-Z in `text`,
// which starts `offset` bytes into a larger buffer, so that every alignment
// is met.
struct Found {
  std::size_t any;
  std::size_t inWords;
};

Found findIn(const std::string &text, std::size_t offset) {
  std::vector<char> storage(offset + text.size());
  std::copy(text.begin(), text.end(), storage.begin() + static_cast<std::ptrdiff_t>(offset));
  const char *const begin = storage.data() + offset;
  const char *const end = begin + text.size();
  return {static_cast<std::size_t>(findFirstOf<kCr, kNul, kCtrlZ>(begin, end) - begin),
          static_cast<std::size_t>(byte_scan::findInWords<kCr, kNul, kCtrlZ>(begin, end) - begin)};
}

TEST(ByteScan, FindsAStopAtEveryPlaceOfAVectorAndAWord) {
  for (std::size_t length = 0; length <= 80; ++length) {
    for (const std::size_t offset : {0, 1, 7, 15}) {
      const std::string plain = nearMisses(length);
      ASSERT_EQ(findIn(plain, offset).any, length) << length;
      ASSERT_EQ(findIn(plain, offset).inWords, length) << length;
      for (std::size_t place = 0; place < length; ++place) {
        for (const char stop : {kCr, kNul, kCtrlZ}) {
          std::string text = plain;
          text[place] = stop;
          // A later stop must not hide the first.
          if (place + 3 < length) {
            text[place + 3] = kCr;
          }
          const Found found = findIn(text, offset);
          ASSERT_EQ(found.any, place) << "length " << length << ", byte " << int{stop};
          ASSERT_EQ(found.inWords, place) << "length " << length << ", byte " << int{stop};
        }
      }
    }
  }
}

constexpr char kMark = '#';

TEST(ByteScan, CopiesTheBytesBeforeTheStopAndNothingPastTheRange) {
  for (std::size_t length = 0; length <= 70; ++length) {
    for (std::size_t place = 0; place <= length; ++place) {
      std::string source = nearMisses(length);
      if (place < length) {
        source[place] = '\x06';
      }
      std::string destination(length + 32, kMark);
      const char *const stop = copyUntilFirstOf<'\x06', '\x0b'>(
          source.data(), source.data() + length, destination.data());
      ASSERT_EQ(static_cast<std::size_t>(stop - source.data()), place) << length;
      ASSERT_EQ(destination.substr(0, place), source.substr(0, place)) << length;
      ASSERT_EQ(destination.substr(length), std::string(32, kMark)) << length << ' ' << place;
    }
  }
}

} // namespace
} // namespace tagshift::runtime
