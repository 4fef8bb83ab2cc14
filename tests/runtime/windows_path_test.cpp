// Full Windows paths of DOS names, as text alone.
#include "runtime/windows_path.h"

#include "error_of.h"
#include "runtime/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tagshift::runtime::windows {
namespace {

using test::errorOf;

// A volume by its own name, as Windows names one mounted in a folder or
// without a drive letter.
std::u16string onVolume(std::u16string_view below = u"") {
  return u"\\\\?\\Volume{0a1b2c3d-4e5f-6789-abcd-ef0123456789}" + std::u16string(below);
}

// Where a name leads from a given start directory: drives, shares and the
// \\?\ forms, as Windows gives its current directories.
TEST(FullHostPath, IsTheNameBelowItsStartDirectoryOrItsRoot) {
  struct Case {
    std::u16string start;
    std::string name;
    std::u16string full;
  } const cases[] = {
      {u"C:\\BOARD", "X.ANS", u"\\\\?\\C:\\BOARD\\X.ANS"},
      {u"C:\\BOARD\\", "ART/X.ANS", u"\\\\?\\C:\\BOARD\\ART\\X.ANS"},
      {u"C:\\BOARD\\ART", "..\\..\\X.ANS", u"\\\\?\\C:\\X.ANS"},
      {u"C:\\BOARD\\ART", "\\X.ANS", u"\\\\?\\C:\\X.ANS"},
      {u"C:\\", "X", u"\\\\?\\C:\\X"},
      {u"C:\\BOARD", ".", u"\\\\?\\C:\\BOARD"},
      {u"C:\\", ".", u"\\\\?\\C:\\"},
      {u"\\\\?\\C:\\A long dir. ", "X", u"\\\\?\\C:\\A long dir. \\X"},
      // Device names and trailing dots are files and names here.
      {u"C:\\BOARD", "CON.ANS", u"\\\\?\\C:\\BOARD\\CON.ANS"},
      {u"C:\\BOARD", "nul", u"\\\\?\\C:\\BOARD\\NUL"},
      // A share's root is the share.
      {u"\\\\server\\share\\board", "X.ANS", u"\\\\?\\UNC\\server\\share\\board\\X.ANS"},
      {u"\\\\server\\share\\board", "\\X.ANS", u"\\\\?\\UNC\\server\\share\\X.ANS"},
      {u"\\\\server\\share\\board", "..\\X", u"\\\\?\\UNC\\server\\share\\X"},
      {u"\\\\?\\UNC\\server\\share\\a\\b", "..\\X", u"\\\\?\\UNC\\server\\share\\a\\X"},
      {onVolume(u"\\BOARD"), "X.ANS", onVolume(u"\\BOARD\\X.ANS")},
      {onVolume(u"\\"), "ART\\X.ANS", onVolume(u"\\ART\\X.ANS")},
      {onVolume(), "X", onVolume(u"\\X")},
      {onVolume(u"\\BOARD\\ART"), "\\X.ANS", onVolume(u"\\X.ANS")},
      {onVolume(u"\\BOARD\\ART"), "..\\X.ANS", onVolume(u"\\BOARD\\X.ANS")},
      {u"\\\\?\\volume{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}\\BOARD", "X",
       u"\\\\?\\volume{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}\\BOARD\\X"},
      // Code page bytes are their characters.
      {u"C:\\\u00c4rger", "m\x81ll\\\xc9\xcd", u"\\\\?\\C:\\\u00c4rger\\M\u00fcLL\\\u2554\u2550"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fullHostPath(parseDosName(c.name), c.start).path, c.full);
  }
}

TEST(FullHostPath, RefusesToClimbAboveTheRoot) {
  const std::u16string starts[] = {
      u"C:\\",        u"C:\\BOARD",        u"\\\\server\\share", u"\\\\server\\share\\board",
      u"\\\\?\\C:\\", onVolume(u"\\BOARD")};
  for (const std::u16string &start : starts) {
    EXPECT_EQ(errorOf([&] { fullHostPath(parseDosName("..\\..\\X"), start); }), 64);
  }
}

TEST(FullHostPath, RefusesAStartThatIsNoFullPath) {
  const std::u16string starts[] = {
      u"",
      u"BOARD",
      u"C:BOARD",
      u"\\\\server",
      u"\\BOARD",
      // Not a volume's name: a GUID without its braces, one digit short,
      // a letter that is no hexadecimal digit, text after the brace.
      u"\\\\?\\Volume0a1b2c3d-4e5f-6789-abcd-ef0123456789\\BOARD",
      u"\\\\?\\Volume{0a1b2c3d-4e5f-6789-abcd-ef012345678}\\BOARD",
      u"\\\\?\\Volume{0a1b2c3d-4e5f-6789-abcd-ef012345678g}\\BOARD",
      u"\\\\?\\Volume{0a1b2c3d-4e5f-6789-abcd-ef0123456789}x\\BOARD",
      // Nor a drive: the first letter of "Volume" wrong.
      u"\\\\?\\Xolume{0a1b2c3d-4e5f-6789-abcd-ef0123456789}\\dir",
  };
  for (const std::u16string &start : starts) {
    EXPECT_EQ(errorOf([&] { fullHostPath(parseDosName("X"), start); }), 68);
  }
}

// Each directory on the way is looked at before the name goes below it:
// those below the start, not the start itself, not the name's last part.
TEST(FullHostPath, NamesTheDirectoriesOnTheWay) {
  struct Case {
    std::u16string start;
    std::string name;
    std::vector<std::u16string> onTheWay;
  } const cases[] = {
      {u"C:\\BOARD", "X.ANS", {}},
      {u"C:\\BOARD", "ART\\NEW\\X.ANS", {u"\\\\?\\C:\\BOARD\\ART", u"\\\\?\\C:\\BOARD\\ART\\NEW"}},
      {u"C:\\BOARD", "\\ART\\X.ANS", {u"\\\\?\\C:\\ART"}},
      {u"\\\\server\\share", "X", {}},
      {u"\\\\server\\share\\board", "..\\ART\\X", {u"\\\\?\\UNC\\server\\share\\ART"}},
      {onVolume(u"\\BOARD"), "ART\\X", {onVolume(u"\\BOARD\\ART")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fullHostPath(parseDosName(c.name), c.start).directoriesOnTheWay, c.onTheWay);
  }
}

// In a folder that matches names exactly, each component is spelt as the
// entry there that stands for it, and the next one is looked for below that
// entry: a case-sensitive folder "art" holding "welcome.ans".
TEST(FullHostPath, SpellsEachComponentAsFoundInTheDirectoryItLiesIn) {
  std::vector<std::pair<std::u16string, std::string>> asked;
  const ComponentSpelling lowerCase = [&asked](const std::u16string &directory,
                                               std::string_view component) {
    asked.emplace_back(directory, component);
    std::u16string spelt = cp437ToUtf16(component);
    for (char16_t &unit : spelt) {
      unit = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    }
    return spelt;
  };
  const FullHostPath full = fullHostPath(parseDosName("art\\welcome.ans"), u"C:\\", lowerCase);
  EXPECT_EQ(full.path, u"\\\\?\\C:\\art\\welcome.ans");
  EXPECT_EQ(full.directoriesOnTheWay, std::vector<std::u16string>{u"\\\\?\\C:\\art"});
  const std::vector<std::pair<std::u16string, std::string>> expected = {
      {u"\\\\?\\C:\\", "ART"}, {u"\\\\?\\C:\\art", "WELCOME.ANS"}};
  EXPECT_EQ(asked, expected);
}

TEST(EntryOfDirectory, PutsOneBackslashBetween) {
  EXPECT_EQ(entryOfDirectory(u"\\\\?\\C:\\", u"X"), u"\\\\?\\C:\\X");
  EXPECT_EQ(entryOfDirectory(u"\\\\?\\C:\\BOARD", u"X"), u"\\\\?\\C:\\BOARD\\X");
  EXPECT_EQ(entryOfDirectory(u"\\\\?\\UNC\\server\\share\\", u"X"),
            u"\\\\?\\UNC\\server\\share\\X");
}

TEST(VerbatimDirectory, IsTheStartAsWindowsTakesItAsItStands) {
  EXPECT_EQ(verbatimDirectory(u"C:\\BOARD\\"), u"\\\\?\\C:\\BOARD");
  EXPECT_EQ(verbatimDirectory(u"C:"), u"\\\\?\\C:\\");
  EXPECT_EQ(verbatimDirectory(u"\\\\server\\share"), u"\\\\?\\UNC\\server\\share\\");
  EXPECT_EQ(verbatimDirectory(u"\\\\?\\UNC\\server\\share\\a"), u"\\\\?\\UNC\\server\\share\\a");
  EXPECT_EQ(verbatimDirectory(onVolume()), onVolume(u"\\"));
  EXPECT_EQ(verbatimDirectory(onVolume(u"\\BOARD\\")), onVolume(u"\\BOARD"));
  EXPECT_EQ(errorOf([] { verbatimDirectory(u"BOARD"); }), 68);
}

} // namespace
} // namespace tagshift::runtime::windows
