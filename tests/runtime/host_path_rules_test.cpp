#include "runtime/host_path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::runtime {
namespace {

constexpr auto kPosix = PathStyle::Posix;
constexpr auto kWindows = PathStyle::Windows;

TEST(HostPathRules, JoinsANameBelowAFolder) {
  const struct {
    PathStyle style;
    const char *folder;
    const char *name;
    const char *path;
  } cases[] = {
      {kPosix, "", "X.ANS", "X.ANS"},
      {kPosix, "art", "X.ANS", "art/X.ANS"},
      {kPosix, "art/", "X.ANS", "art/X.ANS"},
      {kPosix, "/", "X.ANS", "/X.ANS"},
      {kPosix, "a\\b", "X", "a\\b/X"}, // a backslash is a byte of a name
      {kWindows, "", "X.ANS", "X.ANS"},
      {kWindows, "art", "X.ANS", "art\\X.ANS"},
      {kWindows, "art\\", "X.ANS", "art\\X.ANS"},
      {kWindows, "art/", "X.ANS", "art/X.ANS"},
      {kWindows, "C:", "X.ANS", "C:X.ANS"}, // the drive's current folder
      {kWindows, "C:\\", "X.ANS", "C:\\X.ANS"},
      {kWindows, "\\\\server\\share", "X", "\\\\server\\share\\X"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    EXPECT_EQ(joinedPath(c.style, c.folder, c.name), c.path);
  }
}

TEST(HostPathRules, SplitsThePathIntoItsFolderAndItsLastComponent) {
  const struct {
    PathStyle style;
    const char *path;
    const char *folder;
    const char *last;
  } cases[] = {
      {kPosix, "X.ANS", "", "X.ANS"},
      {kPosix, "art/X.ANS", "art", "X.ANS"},
      {kPosix, "a/b/X.ANS", "a/b", "X.ANS"},
      {kPosix, "art//X.ANS", "art", "X.ANS"},
      {kPosix, "art/", "", "art"},
      {kPosix, "/X.ANS", "/", "X.ANS"},
      {kPosix, "/", "/", ""},
      {kPosix, "a\\X.ANS", "", "a\\X.ANS"},
      {kWindows, "X.ANS", "", "X.ANS"},
      {kWindows, "art\\X.ANS", "art", "X.ANS"},
      {kWindows, "art/X.ANS", "art", "X.ANS"},
      {kWindows, "a/b\\X.ANS", "a/b", "X.ANS"},
      {kWindows, "C:\\X.ANS", "C:\\", "X.ANS"},
      {kWindows, "C:X.ANS", "C:", "X.ANS"},
      {kWindows, "C:\\art\\", "C:\\", "art"},
      {kWindows, "\\X.ANS", "\\", "X.ANS"},
      {kWindows, "\\\\server\\share\\X.ANS", "\\\\server\\share\\", "X.ANS"},
      {kWindows, "\\\\?\\C:\\art\\X.ANS", "\\\\?\\C:\\art", "X.ANS"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderPart(c.style, c.path), c.folder);
    EXPECT_EQ(lastComponent(c.style, c.path), c.last);
  }
}

TEST(HostPathRules, ShowsWhatIsNoCharacterAsTheReplacementCharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char *rule;
    std::string path;
    std::string shown;
  } cases[] = {
      {"ASCII stays", "art/X.ANS", "art/X.ANS"},
      {"UTF-8 stays",
       "M\xC3\xBC"
       "ll/\xE2\x82\xAC.ans",
       "M\xC3\xBC"
       "ll/\xE2\x82\xAC.ans"},
      {"a four-byte character stays", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a Latin-1 byte", "M\xFCll", "M" + replacement + "ll"},
      {"a cut sequence at the end", "a\xE2\x82", "a" + replacement + replacement},
      {"an overlong form", "\xC0\xAF", replacement + replacement},
      {"a surrogate carried alone (WTF-8)", "a\xED\xA0\x80", "a" + replacement},
      {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(displayablePath(c.path), c.shown);
  }
}

} // namespace
} // namespace tagshift::runtime
