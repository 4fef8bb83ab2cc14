// DOS names on Windows: the drives and their current directories are
// Windows' own, and every name becomes a full path that Windows takes as it
// stands.
#include "runtime/dos_name.h"

#include "host_test_support.h"
#include "runtime/windows/host_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <windows.h>

namespace tagshift::runtime {
namespace {

using test::errorOf;
using test::utf8Of;

// A drive letter that Windows does not have, if any.
std::optional<char> missingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (((drives >> (letter - 'A')) & 1U) == 0) {
      return letter;
    }
  }
  return std::nullopt;
}

TEST(HostDrives, AreTheDrivesWindowsHas) {
  EXPECT_TRUE(hostHasDrive('C'));
  const std::optional<char> missing = missingDrive();
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(hostHasDrive(*missing));
  const std::string name = std::string(1, *missing) + ":X.ANS";
  EXPECT_EQ(errorOf([&] { resolveDosName(name); }), 68);
  EXPECT_EQ(errorOf([&] { resolveDosName(name.substr(0, 2) + "\\X.ANS"); }), 68);
}

// Where a name leads from a given start directory, as text alone: shares
// and \\?\ forms that the tests cannot make under wine.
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
      // Code page bytes are their characters.
      {u"C:\\\u00c4rger", "m\x81ll\\\xc9\xcd", u"\\\\?\\C:\\\u00c4rger\\M\u00fcLL\\\u2554\u2550"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windows::fullHostPath(parseDosName(c.name), c.start), c.full);
  }
}

TEST(FullHostPath, RefusesToClimbAboveTheRoot) {
  const std::u16string starts[] = {u"C:\\", u"C:\\BOARD", u"\\\\server\\share",
                                   u"\\\\server\\share\\board", u"\\\\?\\C:\\"};
  for (const std::u16string &start : starts) {
    EXPECT_EQ(errorOf([&] { windows::fullHostPath(parseDosName("..\\..\\X"), start); }), 64);
  }
}

TEST(FullHostPath, RefusesAStartThatIsNoFullPath) {
  const std::u16string starts[] = {u"", u"BOARD", u"C:BOARD", u"\\\\server", u"\\BOARD"};
  for (const std::u16string &start : starts) {
    EXPECT_EQ(errorOf([&] { windows::fullHostPath(parseDosName("X"), start); }), 68);
  }
}

TEST(HostPathText, KeepsEveryUtf16UnitThroughUtf8) {
  const std::u16string paths[] = {u"C:\\\u00fc\u2554", u"C:\\\U0001F600",
                                  u"C:\\a\xD800"
                                  u"b",
                                  u"C:\\\xDC00\xD800"};
  for (const std::u16string &path : paths) {
    EXPECT_EQ(windows::hostPathFromUtf8(windows::utf8FromHostPath(path)), path);
  }
  EXPECT_EQ(windows::utf8FromHostPath(u"\u00fc\U0001F600"), "\xc3\xbc\xf0\x9f\x98\x80");
}

class WindowsNames : public test::InTemporaryDirectory {
protected:
  // The name as resolveDosName gives it: \\?\ and the full path, in UTF-8.
  std::string resolved(const std::wstring &path) const { return utf8Of(test::verbatim(path)); }
  std::wstring parent() const { return directory_.substr(0, directory_.rfind(L'\\')); }
  char drive() const { return static_cast<char>(directory_[0]); }
};

TEST_F(WindowsNames, RelativeNamesLieBelowTheCurrentDirectory) {
  makeDirectory(in(L"SUB"));
  struct Case {
    std::string name;
    std::wstring path;
  } const cases[] = {
      {"X.ANS", in(L"X.ANS")},
      {"x.ans", in(L"X.ANS")},
      {"sub\\x", in(L"SUB\\X")},
      {"SUB/X", in(L"SUB\\X")},
      {".\\SUB\\..\\X", in(L"X")},
      {"..\\X", parent() + L"\\X"},
      {std::string(1, drive()) + ":X", in(L"X")},
      {"M\x81LL", in(L"M\u00fcLL")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(resolveDosName(c.name), resolved(c.path)) << c.name;
  }
}

TEST_F(WindowsNames, AbsoluteNamesStartAtTheDrivesRoot) {
  const std::wstring root = directory_.substr(0, 3);
  const std::string drive(1, this->drive());
  for (const std::string &name :
       {std::string("\\X.ANS"), std::string("/x.ans"), drive + ":\\X.ANS"}) {
    EXPECT_EQ(resolveDosName(name), resolved(root + L"X.ANS")) << name;
  }
}

TEST_F(WindowsNames, DotDotClimbsToTheRootAndNoFurther) {
  const std::wstring root = directory_.substr(0, 3);
  std::string up;
  for (std::size_t i = 3; i < directory_.size(); ++i) {
    if (directory_[i] == L'\\') {
      up += "..\\";
    }
  }
  up += "..\\"; // the temporary directory's own name
  EXPECT_EQ(resolveDosName(up + "X"), resolved(root + L"X"));
  EXPECT_EQ(errorOf([&] { resolveDosName("..\\" + up + "X"); }), 64);
}

TEST_F(WindowsNames, ADirectoryOnTheWayThatIsMissingOrAFileGives76) {
  makeDirectory(in(L"SUB"));
  test::writeFile(in(L"FILE.TXT"), "x");
  for (const char *name : {"NODIR\\X.ANS", "FILE.TXT\\X.ANS", "sub\\nodir\\X", "SUB\\..\\NODIR\\X",
                           "\\tagshift-no-such-directory\\X"}) {
    EXPECT_EQ(errorOf([&] { resolveDosName(name); }), 76) << name;
  }
  // A missing file is no missing directory: that is for the open to say.
  EXPECT_EQ(resolveDosName("SUB\\NOFILE"), resolved(in(L"SUB\\NOFILE")));
}

// The current directory of each drive, as Windows keeps it for the command
// processor in the "=X:" variables.
class DriveDirectory {
public:
  explicit DriveDirectory(char drive) : name_{L'=', static_cast<wchar_t>(drive), L':'} {
    wchar_t value[32768] = {};
    if (GetEnvironmentVariableW(name_.c_str(), value, 32768) != 0) {
      previous_ = value;
    }
  }
  ~DriveDirectory() {
    SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
  }
  DriveDirectory(const DriveDirectory &) = delete;
  DriveDirectory &operator=(const DriveDirectory &) = delete;
  void set(const std::wstring &directory) {
    ASSERT_NE(SetEnvironmentVariableW(name_.c_str(), directory.c_str()), 0);
  }
  void unset() { ASSERT_NE(SetEnvironmentVariableW(name_.c_str(), nullptr), 0); }

private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

// A drive other than the temporary directory's whose root can be the
// current directory, if any (Z: under wine).
std::optional<std::wstring> otherDriveRoot(char drive) {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::wstring root = {static_cast<wchar_t>(letter), L':', L'\\'};
    if (letter != drive && ((drives >> (letter - 'A')) & 1U) != 0 &&
        GetDriveTypeW(root.c_str()) == DRIVE_FIXED) {
      return root;
    }
  }
  return std::nullopt;
}

TEST_F(WindowsNames, ADriveRelativeNameLiesBelowThatDrivesCurrentDirectory) {
  makeDirectory(in(L"SUB"));
  const std::string drive(1, this->drive());
  DriveDirectory driveDirectory(this->drive());
  driveDirectory.set(in(L"SUB"));
  // The current drive's directory is the process's own.
  EXPECT_EQ(resolveDosName(drive + ":X"), resolved(in(L"X")));

  const std::optional<std::wstring> otherRoot = otherDriveRoot(this->drive());
  if (!otherRoot) {
    GTEST_SKIP() << "no second fixed drive to make the current one";
  }
  ASSERT_NE(SetCurrentDirectoryW(otherRoot->c_str()), 0);
  EXPECT_EQ(resolveDosName("X"), resolved(*otherRoot + L"X"));
  EXPECT_EQ(resolveDosName(drive + ":X"), resolved(in(L"SUB\\X")));
  EXPECT_EQ(resolveDosName(drive + ":..\\x"), resolved(in(L"X")));
  EXPECT_EQ(resolveDosName(drive + ":\\X"), resolved(directory_.substr(0, 3) + L"X"));

  // A drive that has no directory of its own yet is at its root.
  driveDirectory.unset();
  EXPECT_EQ(resolveDosName(drive + ":X"), resolved(directory_.substr(0, 3) + L"X"));

  // A drive whose directory is gone cannot be read; its root still can.
  driveDirectory.set(in(L"GONE"));
  EXPECT_EQ(errorOf([&] { resolveDosName(drive + ":X"); }), 68);
  EXPECT_EQ(resolveDosName(drive + ":\\X"), resolved(directory_.substr(0, 3) + L"X"));
}

} // namespace
} // namespace tagshift::runtime
