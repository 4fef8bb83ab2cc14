// The file services on Windows, in this process: DOS's sharing rules as
// Windows' share modes, and the destinations that must stay as they are.
#include "runtime/host_file.h"

#include "host_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tagshift::runtime {
namespace {

using test::errorOf;
using test::exists;
using test::readAll;
using test::readFile;
using test::writeFile;

constexpr std::string_view kSourceText = "Hello \x06"
                                         "A\r\n\x1a";
constexpr std::string_view kOldDestination = "old destination\r\n";

// A handle of another program on a file, open while it is in scope.
class OtherHandle {
public:
  OtherHandle(const std::wstring &path, DWORD access, DWORD sharing)
      : handle_(CreateFileW(test::verbatim(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (isOpen()) {
      CloseHandle(handle_);
    }
  }
  OtherHandle(const OtherHandle &) = delete;
  OtherHandle &operator=(const OtherHandle &) = delete;
  bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

private:
  HANDLE handle_;
};

// The spelling of the one entry in `directory` that matches `pattern`, or
// "" unless there is exactly one.
std::wstring onlyEntry(const std::wstring &directory, const std::wstring &pattern) {
  WIN32_FIND_DATAW entry{};
  const HANDLE listing =
      FindFirstFileW(test::verbatim(directory + L"\\" + pattern).c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    return L"";
  }
  std::wstring name = entry.cFileName;
  if (FindNextFileW(listing, &entry) != 0) {
    name.clear();
  }
  FindClose(listing);
  return name;
}

class WindowsFiles : public test::InTemporaryDirectory {
protected:
  void SetUp() override {
    InTemporaryDirectory::SetUp();
    writeFile(in(L"SOURCE.ANS"), kSourceText);
  }

  FileIdentity identity_;
};

TEST_F(WindowsFiles, TheSourceIsReadUnderItsDosNameInAnyCase) {
  makeDirectory(in(L"Art"));
  writeFile(in(L"Art\\Welcome.ans"), kSourceText);
  writeFile(in(L"CON.ANS"), kSourceText); // a file, not the console
  for (const char *name :
       {"SOURCE.ANS", "source.ans", "art\\welcome.ans", "ART/WELCOME.ANS", "con.ans"}) {
    const HostFile file = openSourceFile(name, identity_);
    EXPECT_EQ(readAll(file), kSourceText) << name;
  }
}

TEST_F(WindowsFiles, TheSameFileHasTheSameIdentityUnderEveryName) {
  ASSERT_NE(CreateHardLinkW(in(L"LINK.ANS").c_str(), in(L"SOURCE.ANS").c_str(), nullptr), 0);
  writeFile(in(L"OTHER.ANS"), kSourceText);
  FileIdentity link;
  FileIdentity other;
  { const HostFile file = openSourceFile("SOURCE.ANS", identity_); }
  { const HostFile file = openSourceFile("LINK.ANS", link); }
  { const HostFile file = openSourceFile("OTHER.ANS", other); }
  EXPECT_TRUE(isSameFile(link, identity_));
  EXPECT_FALSE(isSameFile(other, identity_));
}

TEST_F(WindowsFiles, TheSourceCannotBeOpenedWhileAnotherProgramWritesIt) {
  struct Case {
    DWORD access;
    DWORD sharing;
    int number;
  } const cases[] = {
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 70},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 70},
      {GENERIC_READ, 0, 70}, // a reader that lets nobody else read
      {GENERIC_READ, FILE_SHARE_READ, 0},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "access " << std::hex << c.access << ", sharing " << c.sharing);
    const OtherHandle other(in(L"SOURCE.ANS"), c.access, c.sharing);
    ASSERT_TRUE(other.isOpen());
    EXPECT_EQ(errorOf([&] { openSourceFile("SOURCE.ANS", identity_); }), c.number);
  }
}

TEST_F(WindowsFiles, TheOpenSourceKeepsOthersFromWritingIt) {
  const HostFile source = openSourceFile("SOURCE.ANS", identity_);
  const OtherHandle writer(in(L"SOURCE.ANS"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.isOpen());
  const OtherHandle reader(in(L"SOURCE.ANS"), GENERIC_READ, FILE_SHARE_READ);
  EXPECT_TRUE(reader.isOpen());
}

TEST_F(WindowsFiles, NamesThatAreMissingOrDirectoriesAreRefused) {
  makeDirectory(in(L"DIR.ANS"));
  makeDirectory(in(L"DIR.CVT"));
  const auto openSource = [this](const char *name) { openSourceFile(name, identity_); };
  const auto openDestination = [this](const char *name) { openDestinationFile(name, identity_); };
  struct Case {
    bool source;
    const char *name;
    int number;
  } const cases[] = {
      {true, "MISSING.ANS", 53},
      {true, "NUL.ANS", 53}, // a file name, not the device that reads
                             // nothing
      {true, "NODIR\\X.ANS", 76},
      {true, "DIR.ANS", 75},
      {false, "NODIR\\X.CVT", 76},
      {false, "DIR.CVT", 75},
  };
  for (const Case &c : cases) {
    const int number =
        c.source ? errorOf([&] { openSource(c.name); }) : errorOf([&] { openDestination(c.name); });
    EXPECT_EQ(number, c.number) << c.name;
  }
  EXPECT_FALSE(exists(in(L"NODIR")));
}

TEST_F(WindowsFiles, AMissingDestinationIsMadeWithTheNameInCapitals) {
  {
    const HostFile file = openDestinationFile("new.cvt", identity_);
    const BlockWrite result = writeFileBlock(file, "AB\r\n", 4);
    EXPECT_EQ(result.written, 4U);
    EXPECT_EQ(result.error, 0);
  }
  EXPECT_EQ(onlyEntry(directory_, L"new.cvt"), L"NEW.CVT");
  EXPECT_EQ(readFile(in(L"NEW.CVT")), "AB\r\n");
}

TEST_F(WindowsFiles, AnExistingDestinationIsEmptiedUnderItsOwnName) {
  writeFile(in(L"Old.cvt"), kOldDestination);
  { const HostFile file = openDestinationFile("OLD.CVT", identity_); }
  EXPECT_EQ(onlyEntry(directory_, L"old.cvt"), L"Old.cvt");
  EXPECT_EQ(readFile(in(L"Old.cvt")), "");
}

TEST_F(WindowsFiles, DeviceNamesAreFileNames) {
  for (const wchar_t *name : {L"CON.CVT", L"AUX.CVT", L"NUL.CVT", L"COM1.CVT", L"PRN"}) {
    const std::string dosName = test::utf8Of(name);
    { const HostFile file = openDestinationFile(dosName, identity_); }
    EXPECT_TRUE(exists(in(name))) << dosName;
  }
}

// Any handle that reads or writes the destination is another program that
// has it open: the destination is refused and stays as it was.
TEST_F(WindowsFiles, TheDestinationCannotBeOpenedWhileAnotherProgramHasItOpen) {
  writeFile(in(L"DEST.CVT"), kOldDestination);
  const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  struct Case {
    DWORD access;
    DWORD sharing;
  } const cases[] = {
      {GENERIC_READ, everyone}, {GENERIC_WRITE, everyone},         {GENERIC_READ, FILE_SHARE_READ},
      {GENERIC_READ, 0},        {GENERIC_READ | GENERIC_WRITE, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "access " << std::hex << c.access << ", sharing " << c.sharing);
    {
      const OtherHandle other(in(L"DEST.CVT"), c.access, c.sharing);
      ASSERT_TRUE(other.isOpen());
      EXPECT_EQ(errorOf([&] { openDestinationFile("DEST.CVT", identity_); }), 70);
    }
    EXPECT_EQ(readFile(in(L"DEST.CVT")), kOldDestination);
  }
}

TEST_F(WindowsFiles, TheOpenDestinationKeepsEveryoneElseOut) {
  const HostFile destination = openDestinationFile("DEST.CVT", identity_);
  const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  EXPECT_FALSE(OtherHandle(in(L"DEST.CVT"), GENERIC_READ, everyone).isOpen());
  EXPECT_FALSE(OtherHandle(in(L"DEST.CVT"), GENERIC_WRITE, everyone).isOpen());
}

TEST_F(WindowsFiles, TheSourceUnderAnotherNameIsRefusedAsDestination) {
  ASSERT_NE(CreateHardLinkW(in(L"LINK.CVT").c_str(), in(L"SOURCE.ANS").c_str(), nullptr), 0);
  const HostFile source = openSourceFile("SOURCE.ANS", identity_);
  EXPECT_EQ(errorOf([&] { openDestinationFile("link.cvt", identity_); }), 75);
  EXPECT_EQ(readFile(in(L"SOURCE.ANS")), kSourceText);
}

// On a share that gives no file IDs the source under another name cannot be
// known as such; the source's own open, which lets nobody write, still keeps
// the destination's open out, and the source stays whole.
TEST_F(WindowsFiles, TheSourceOfUnknownIdentityIsKeptByItsShareMode) {
  ASSERT_NE(CreateHardLinkW(in(L"LINK.CVT").c_str(), in(L"SOURCE.ANS").c_str(), nullptr), 0);
  const HostFile source = openSourceFile("SOURCE.ANS", identity_);
  EXPECT_EQ(errorOf([&] { openDestinationFile("link.cvt", FileIdentity{}); }), 70);
  EXPECT_EQ(readFile(in(L"SOURCE.ANS")), kSourceText);
}

// The read-only attribute refuses every writer; wine would let root write
// the file, so the program checks the attribute itself.
TEST_F(WindowsFiles, AReadOnlyDestinationIsRefusedAndKept) {
  writeFile(in(L"LOCKED.CVT"), kOldDestination);
  ASSERT_NE(SetFileAttributesW(in(L"LOCKED.CVT").c_str(), FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(errorOf([&] { openDestinationFile("LOCKED.CVT", identity_); }), 75);
  EXPECT_EQ(readFile(in(L"LOCKED.CVT")), kOldDestination);
}

// Another program's lock on a part of the source keeps the program from
// reading that part, as DOS's locks did. Wine lets a read through another
// handle's exclusive lock, so the case can only be seen on Windows.
TEST_F(WindowsFiles, AReadInsideAnotherProgramsLockIsRefused) {
  if (test::runningUnderWine()) {
    GTEST_SKIP() << "wine lets a read through another handle's exclusive lock";
  }
  const OtherHandle other(in(L"SOURCE.ANS"), GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(other.isOpen());
  OVERLAPPED whole{};
  ASSERT_NE(LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1024, 0,
                       &whole),
            0);
  const HostFile source = openSourceFile("SOURCE.ANS", identity_);
  char block[512];
  EXPECT_EQ(errorOf([&] { readFileBlock(source, block, sizeof block); }), 70);
}

// A file that another program cuts or extends while it is read. The
// source's share mode keeps Windows programs from writing it, not a Linux
// program under wine or another machine on a share: a reader's handle that
// lets others write stands in for them.
class ChangingFile : public test::InTemporaryDirectory {
protected:
  void SetUp() override {
    InTemporaryDirectory::SetUp();
    writeFile(in(L"GROWING.ANS"), std::string(2048, 'x'));
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    reader_ = HostFile(reinterpret_cast<HostFile::Native>(
        CreateFileW(test::verbatim(in(L"GROWING.ANS")).c_str(), GENERIC_READ, everyone, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    ASSERT_TRUE(reader_.isOpen());
    char block[1024];
    ASSERT_EQ(readFileBlock(reader_, block, sizeof block), sizeof block);
  }

  // Through another handle: cuts the file or extends it to `size` bytes,
  // then writes `added` after them.
  void changeEnd(LONGLONG size, std::string_view added = {}) {
    const OtherHandle writer(in(L"GROWING.ANS"), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.isOpen());
    LARGE_INTEGER end{};
    end.QuadPart = size;
    ASSERT_NE(SetFilePointerEx(writer.get(), end, nullptr, FILE_BEGIN), 0);
    ASSERT_NE(SetEndOfFile(writer.get()), 0);
    DWORD written = 0;
    ASSERT_NE(
        WriteFile(writer.get(), added.data(), static_cast<DWORD>(added.size()), &written, nullptr),
        0);
  }

  HostFile reader_;
};

TEST_F(ChangingFile, CutBelowWhatWasReadIsAFailedRead) {
  changeEnd(512);
  char block[1024];
  try {
    readFileBlock(reader_, block, sizeof block);
    ADD_FAILURE() << "the read found the end of the text";
  } catch (const RunTimeError &error) {
    EXPECT_EQ(error.number(), ErrorNumber::DeviceIoError);
    EXPECT_EQ(error.site(), ErrorSite::ReadSource);
  }
}

TEST_F(ChangingFile, CutToWhatWasReadEndsItsText) {
  changeEnd(1024);
  char block[1024];
  EXPECT_EQ(readFileBlock(reader_, block, sizeof block), 0U);
}

TEST_F(ChangingFile, GrownIsReadToItsNewEnd) {
  changeEnd(2048, "added\r\n");
  EXPECT_EQ(readAll(reader_), std::string(1024, 'x') + "added\r\n");
}

} // namespace
} // namespace tagshift::runtime
