// POSIX paths of DOS names, as text alone.
#include "runtime/posix_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::runtime::posix {
namespace {

TEST(PathBelow, JoinsWithOneSlashAndKeepsTheCurrentDirectoryImplicit) {
  struct Case {
    const char *directory;
    const char *name;
    const char *path;
  } const cases[] = {
      {"", "X", "X"},     {"/", "X", "/X"},      {"A", "X", "A/X"},
      {"A/", "X", "A/X"}, {"..", "..", "../.."}, {"/A/B", "c d", "/A/B/c d"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(pathBelow(c.directory, c.name), c.path) << c.directory << " + " << c.name;
  }
  EXPECT_EQ(openablePath(""), ".");
  EXPECT_EQ(openablePath("../X"), "../X");
  EXPECT_EQ(pathUp(0), "");
  EXPECT_EQ(pathUp(3), "../../..");
}

} // namespace
} // namespace tagshift::runtime::posix
