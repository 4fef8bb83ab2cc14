// DOS names on Windows: the drives and their current directories are
// Windows' own, and every name becomes a full path that Windows takes as it
// stands.
#include "runtime/dos_name.h"

#include "host_test_support.h"
#include "runtime/windows/host_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tagshift::runtime {
namespace {

using test::errorOf;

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
  EXPECT_EQ(errorOf([&] { windows::hostPathOf(name); }), 68);
  EXPECT_EQ(errorOf([&] { windows::hostPathOf(name.substr(0, 2) + "\\X.ANS"); }), 68);
}

class WindowsNames : public test::InTemporaryDirectory {
protected:
  // The name as hostPathOf gives it: \\?\ and the full path.
  std::wstring resolved(const std::wstring &path) const { return test::verbatim(path); }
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
    EXPECT_EQ(windows::hostPathOf(c.name), resolved(c.path)) << c.name;
  }
}

TEST_F(WindowsNames, AbsoluteNamesStartAtTheDrivesRoot) {
  const std::wstring root = directory_.substr(0, 3);
  const std::string drive(1, this->drive());
  for (const std::string &name :
       {std::string("\\X.ANS"), std::string("/x.ans"), drive + ":\\X.ANS"}) {
    EXPECT_EQ(windows::hostPathOf(name), resolved(root + L"X.ANS")) << name;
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
  EXPECT_EQ(windows::hostPathOf(up + "X"), resolved(root + L"X"));
  EXPECT_EQ(errorOf([&] { windows::hostPathOf("..\\" + up + "X"); }), 64);
}

TEST_F(WindowsNames, ADirectoryOnTheWayThatIsMissingOrAFileGives76) {
  makeDirectory(in(L"SUB"));
  test::writeFile(in(L"FILE.TXT"), "x");
  for (const char *name : {"NODIR\\X.ANS", "FILE.TXT\\X.ANS", "sub\\nodir\\X", "SUB\\..\\NODIR\\X",
                           "\\tagshift-no-such-directory\\X"}) {
    EXPECT_EQ(errorOf([&] { windows::hostPathOf(name); }), 76) << name;
  }
  // A missing file is no missing directory: that is for the open to say.
  EXPECT_EQ(windows::hostPathOf("SUB\\NOFILE"), resolved(in(L"SUB\\NOFILE")));
}

// A folder marked case-sensitive, which wine cannot make (it matches any
// spelling everywhere): an entry is there only in the spelling that the
// folder's own listing gives.
const windows::FolderView &caseSensitiveFolders() {
  static const windows::FolderView folders{
      [](const std::u16string &path) {
        const std::size_t separator = path.rfind(u'\\');
        const std::u16string folder = path.substr(0, separator);
        const std::u16string last = path.substr(separator + 1);
        const std::string name = test::utf8Of(std::wstring(last.begin(), last.end()));
        const std::vector<std::string> names = windows::systemFolderView().namesIn(folder);
        return std::find(names.begin(), names.end(), name) == names.end();
      },
      windows::systemFolderView().namesIn};
  return folders;
}

// welcome.ans and art\welcome.ans, made by a Linux tool in a folder that
// matches names exactly: a name typed in any case finds them, and a
// destination that is not there yet keeps its capitals.
TEST_F(WindowsNames, ACaseSensitiveFolderGivesTheSpellingThatIsThere) {
  test::writeFile(in(L"welcome.ans"), "main screen");
  makeDirectory(in(L"art"));
  test::writeFile(in(L"art\\welcome.ans"), "art screen");
  test::writeFile(in(L"art\\Old.Cvt"), "");
  struct Case {
    std::string name;
    std::wstring path;
  } const cases[] = {
      {"welcome.ans", in(L"welcome.ans")},           {"WELCOME.ANS", in(L"welcome.ans")},
      {"ART\\WELCOME.ANS", in(L"art\\welcome.ans")}, {"art\\..\\Welcome.Ans", in(L"welcome.ans")},
      {"WELCOME.CVT", in(L"WELCOME.CVT")},           {"ART\\OLD.CVT", in(L"art\\Old.Cvt")},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(windows::hostPathOf(c.name, caseSensitiveFolders()), resolved(c.path)) << c.name;
  }
  // What the program then reads is the file that is there.
  const std::wstring found = windows::hostPathOf("ART\\WELCOME.ANS", caseSensitiveFolders());
  EXPECT_EQ(test::readFile(found.substr(test::verbatim(L"").size())), "art screen");
  for (const char *name : {"NOART\\X.ANS", "WELCOME.ANS\\X.ANS"}) {
    EXPECT_EQ(errorOf([&] { windows::hostPathOf(name, caseSensitiveFolders()); }), 76) << name;
  }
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
  EXPECT_EQ(windows::hostPathOf(drive + ":X"), resolved(in(L"X")));

  const std::optional<std::wstring> otherRoot = otherDriveRoot(this->drive());
  if (!otherRoot) {
    GTEST_SKIP() << "no second fixed drive to make the current one";
  }
  ASSERT_NE(SetCurrentDirectoryW(otherRoot->c_str()), 0);
  EXPECT_EQ(windows::hostPathOf("X"), resolved(*otherRoot + L"X"));
  EXPECT_EQ(windows::hostPathOf(drive + ":X"), resolved(in(L"SUB\\X")));
  EXPECT_EQ(windows::hostPathOf(drive + ":..\\x"), resolved(in(L"X")));
  EXPECT_EQ(windows::hostPathOf(drive + ":\\X"), resolved(directory_.substr(0, 3) + L"X"));

  // A drive that has no directory of its own yet is at its root.
  driveDirectory.unset();
  EXPECT_EQ(windows::hostPathOf(drive + ":X"), resolved(directory_.substr(0, 3) + L"X"));

  // A drive whose directory is gone cannot be read; its root still can.
  driveDirectory.set(in(L"GONE"));
  EXPECT_EQ(errorOf([&] { windows::hostPathOf(drive + ":X"); }), 68);
  EXPECT_EQ(windows::hostPathOf(drive + ":\\X"), resolved(directory_.substr(0, 3) + L"X"));
}

} // namespace
} // namespace tagshift::runtime
