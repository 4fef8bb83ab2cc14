// Where a read of a file finds its end: the end of its text, or a file cut
// under the reader.
#include "runtime/host_file.h"

#include "error_of.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tagshift::runtime {
namespace {

TEST(EndOfFile, BelowWhatWasReadIsAFailedRead) {
  struct Case {
    const char *what;
    std::uint64_t size;
    std::uint64_t readPosition;
    int number;
  };
  // clang-format off
  const Case cases[] = {
      {"read to the end",    1024, 1024, 0},
      {"grown since",        4096, 1024, 0},
      {"cut one byte below", 1023, 1024, 57},
      {"cut to nothing",     0,    512,  57},
      {"empty and unread",   0,    0,    0},
  };
  // clang-format on
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::errorOf([&] { refuseEndOfCutFile(c.size, c.readPosition); }), c.number);
  }
}

} // namespace
} // namespace tagshift::runtime
