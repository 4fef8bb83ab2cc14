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

TEST(EntryNamesComponent, TheSameCharactersWithLettersAsCapitals) {
  struct Case {
    const char *entry;     // UTF-8
    const char *component; // code page bytes, upper-cased
    bool names;
  } const cases[] = {
      {"welcome.ans", "WELCOME.ANS", true},
      {"WeLcOmE.AnS", "WELCOME.ANS", true},
      {"WELCOME.ANS", "WELCOME.ANS", true},
      {"welcome.an", "WELCOME.ANS", false},
      {"welcome.ansi", "WELCOME.ANS", false},
      // Only a to z are letters that change case; code page letters stay.
      {"m\xc3\xbcll.ans", "M\x81LL.ANS", true},
      {"M\xc3\x9cLL.ANS", "M\x81LL.ANS", false},
      // An entry the code page cannot spell names nothing.
      {"\xe2\x82\xac.ANS", "?.ANS", false},
      {"\xff.ANS", "\x1a.ANS", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(entryNamesComponent(c.entry, c.component), c.names) << c.entry;
  }
}

} // namespace
} // namespace tagshift::runtime::posix
