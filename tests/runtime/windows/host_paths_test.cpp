// Files by the host's own names on Windows, in this process: names of any
// length and in any script reach the same file through every call, a
// replace puts a complete file in place, and each failure carries its
// site and the system's own error code.
#include "runtime/host_paths.h"

#include "host_test_support.h"
#include "runtime/command_tail.h"
#include "runtime/windows/console_events.h"
#include "runtime/wtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

// CommandLineToArgvW, which uses windows.h's types.
#include <shellapi.h>

namespace tagshift::runtime {
namespace {

using test::exists;
using test::readAll;
using test::readFile;
using test::writeFile;

HostPath hostPathOf(const std::wstring &path) {
  return HostPath(wtf8FromUtf16(std::u16string(path.begin(), path.end())));
}

// What a failing action raised: its number, site and host error code.
struct Raised {
  int number = 0;
  ErrorSite site = ErrorSite::ResolveName;
  int hostError = 0;
};

template <typename Action> Raised raisedBy(Action action) {
  try {
    action();
  } catch (const RunTimeError &error) {
    return {static_cast<int>(error.number()), error.site(), error.hostError()};
  }
  return {};
}

// A complete output put in place as the batch does it: a temporary file
// beside it, flushed, closed and renamed over the name.
void writeInPlace(const HostPath &folder, const HostPath &name, std::string_view bytes) {
  HostPath temporary;
  HostFile file = createTemporaryIn(folder, ".tagshift-", temporary);
  EXPECT_EQ(folderOf(temporary), folder);
  EXPECT_TRUE(lastComponentOf(temporary).native().starts_with(".tagshift-"));
  EXPECT_EQ(writeFileBlock(file, bytes.data(), bytes.size()).written, bytes.size());
  flushToDisk(file);
  EXPECT_EQ(file.close(), 0);
  replaceFile(temporary, pathBelow(folder, name));
  EXPECT_EQ(entryKindOf(temporary), EntryKind::Missing);
}

std::vector<std::string> namesIn(const HostPath &folder) {
  std::vector<std::string> names;
  for (const HostPath &entry : folderEntries(folder)) {
    names.push_back(entry.native());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class HostPaths : public test::InTemporaryDirectory {};

// Each name is made, listed, looked at and read back by the calls of
// host_paths.h, and Windows itself finds it under its UTF-16 spelling.
TEST_F(HostPaths, UnicodeNamesReachTheSameFileThroughEveryCall) {
  const std::wstring names[] = {
      L"caf\u00e9.ANS",        L"\u00d8L.asc", L"\u65e5\u672c.AVT",
      L"\U0001F600 smile.ANS", L"a b;c,d.ANS",
  };
  const HostPath folder = hostPathOf(L"Br\u00e9ve \u65e5\u672c");
  makeFolder(folder);
  for (const std::wstring &name : names) {
    const HostPath path = pathBelow(folder, hostPathOf(name));
    writeInPlace(folder, hostPathOf(name), test::utf8Of(name));
    EXPECT_EQ(readFile(in(L"Br\u00e9ve \u65e5\u672c\\" + name)), test::utf8Of(name));
    EXPECT_EQ(entryKindOf(path), EntryKind::File);
    FileIdentity identity;
    const HostFile source = openSourceAt(path, identity);
    EXPECT_EQ(readAll(source), test::utf8Of(name));
    EXPECT_TRUE(isSameFile(identity, identityOfPath(path)) || !identity.known);
    EXPECT_EQ(displayNameOf(path), test::utf8Of(L"Br\u00e9ve \u65e5\u672c\\" + name));
  }
  std::vector<std::string> expected;
  for (const std::wstring &name : names) {
    expected.push_back(test::utf8Of(name));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder), expected);
  EXPECT_EQ(entryKindOf(folder), EntryKind::Folder);
}

// Folders and a file more than 300 characters down, named relative to the
// current folder and in full: past MAX_PATH, which the plain Win32 forms
// of the calls stop at.
TEST_F(HostPaths, ANameOfAnyLengthWorks) {
  const std::wstring component(100, L'd');
  HostPath relative;
  std::wstring full = directory_;
  for (int depth = 0; depth < 3; ++depth) {
    relative = pathBelow(relative, hostPathOf(component));
    full += L"\\" + component;
    makeFolder(relative);
  }
  const std::wstring name = L"\u00e9" + std::wstring(40, L'n') + L".ANS";
  writeInPlace(relative, hostPathOf(name), "deep");
  const std::wstring fullName = full + L"\\" + name;
  ASSERT_GT(fullName.size(), 300U);
  EXPECT_EQ(readFile(fullName), "deep");
  for (const HostPath &path : {pathBelow(relative, hostPathOf(name)), hostPathOf(fullName)}) {
    EXPECT_EQ(entryKindOf(path), EntryKind::File);
    FileIdentity identity;
    EXPECT_EQ(readAll(openSourceAt(path, identity)), "deep");
  }
  EXPECT_EQ(namesIn(hostPathOf(full)), std::vector<std::string>{test::utf8Of(name)});
  writeInPlace(hostPathOf(full), hostPathOf(name), "again");
  EXPECT_EQ(readFile(fullName), "again");
}

TEST_F(HostPaths, AReplaceTakesThePlaceOfTheOldFileAndLeavesNoTemporaryFile) {
  writeFile(in(L"MENU.ANS"), "old output");
  writeInPlace(HostPath(), HostPath("MENU.ANS"), "new output");
  EXPECT_EQ(readFile(in(L"MENU.ANS")), "new output");
  EXPECT_EQ(namesIn(HostPath()), std::vector<std::string>{"MENU.ANS"});
}

TEST_F(HostPaths, TemporaryFilesAreNewEachTimeAndRemovedQuietly) {
  HostPath first;
  HostPath second;
  HostFile a = createTemporaryIn(HostPath(), ".tagshift-", first);
  HostFile b = createTemporaryIn(HostPath(), ".tagshift-", second);
  EXPECT_NE(first, second);
  a.close();
  b.close();
  removeFileQuietly(first);
  removeFileQuietly(second);
  removeFileQuietly(HostPath("NEVER-THERE"));
  EXPECT_EQ(namesIn(HostPath()), std::vector<std::string>{});
}

// The console events as Windows delivers them to a run that writes a
// temporary file (on a thread of its own): a logoff or a shutdown, which
// reach only a run that a service started and which it lives on after,
// leave the file being written alone; the console window closed, which
// ends the process, removes it first. (Ctrl-C and Ctrl-Break end the
// process too: the terminal test types them.)
TEST_F(HostPaths, OnlyAnEventThatEndsTheRunRemovesItsTemporaryFile) {
  const TemporaryFileSession session;
  struct Case {
    DWORD event;
    const char *name;
    bool kept;
  } const cases[] = {
      {CTRL_LOGOFF_EVENT, "logoff", true},
      {CTRL_SHUTDOWN_EVENT, "shutdown", true},
      {CTRL_CLOSE_EVENT, "window closed", false},
  };
  for (const Case &c : cases) {
    HostPath temporary;
    HostFile file = createTemporaryIn(HostPath(), ".tagshift-", temporary);
    BOOL handled = TRUE;
    std::thread windowsThread([&handled, &c] { handled = windows::removeTemporaryOnEnd(c.event); });
    windowsThread.join();
    EXPECT_EQ(handled, FALSE) << c.name; // the system's own handling follows
    // A file removed while open goes from the folder once it is closed.
    file.close();
    const std::vector<std::string> left = namesIn(HostPath());
    EXPECT_EQ(left,
              c.kept ? std::vector<std::string>{temporary.native()} : std::vector<std::string>{})
        << c.name;
    removeFileQuietly(temporary);
  }
}

// Each failure at its own site, with the code Windows gave for it.
TEST_F(HostPaths, FailuresCarryTheirSiteAndTheWindowsErrorCode) {
  makeDirectory(in(L"FOLDER.ANS"));
  writeFile(in(L"FILE"), "x");
  FileIdentity identity;
  struct Case {
    const char *what;
    std::function<void()> action;
    int number;
    ErrorSite site;
    int hostError;
  } const cases[] = {
      {"a folder as source", [&] { openSourceAt(HostPath("FOLDER.ANS"), identity); }, 75,
       ErrorSite::OpenSource, ERROR_ACCESS_DENIED},
      {"a missing source", [&] { openSourceAt(HostPath("MISSING.ANS"), identity); }, 53,
       ErrorSite::OpenSource, ERROR_FILE_NOT_FOUND},
      {"a missing folder's listing", [] { folderEntries(HostPath("MISSING")); }, 76,
       ErrorSite::ListFolder, ERROR_PATH_NOT_FOUND},
      {"a folder in place of a file", [] { makeFolder(HostPath("FILE")); }, 0,
       ErrorSite::MakeFolder, ERROR_DIRECTORY},
      {"a folder below a missing one", [] { makeFolder(HostPath("MISSING\\BELOW")); }, 76,
       ErrorSite::MakeFolder, ERROR_PATH_NOT_FOUND},
      {"a temporary file in a missing folder",
       [] {
         HostPath path;
         createTemporaryIn(HostPath("MISSING"), ".tagshift-", path);
       },
       76, ErrorSite::CreateTemporary, ERROR_PATH_NOT_FOUND},
      {"a replace from a missing file", [] { replaceFile(HostPath("MISSING"), HostPath("FILE")); },
       0, ErrorSite::ReplaceDestination, ERROR_FILE_NOT_FOUND},
  };
  for (const Case &c : cases) {
    const Raised raised = raisedBy(c.action);
    if (c.number != 0) {
      EXPECT_EQ(raised.number, c.number) << c.what;
    }
    EXPECT_NE(raised.number, 0) << c.what;
    EXPECT_EQ(raised.site, c.site) << c.what;
    EXPECT_EQ(raised.hostError, c.hostError) << c.what;
  }
  EXPECT_EQ(readFile(in(L"FILE")), "x");
}

TEST_F(HostPaths, AFolderThatIsThereIsMadeAgainWithoutComplaint) {
  makeFolder(HostPath("converted"));
  writeFile(in(L"converted\\KEPT.ANS"), "kept");
  makeFolder(HostPath("converted"));
  EXPECT_EQ(readFile(in(L"converted\\KEPT.ANS")), "kept");
  EXPECT_EQ(entryKindOf(HostPath("converted")), EntryKind::Folder);
  EXPECT_EQ(entryKindOf(HostPath("converted\\NONE")), EntryKind::Missing);
  EXPECT_EQ(entryKindOf(HostPath("NONE\\NONE")), EntryKind::Missing);
}

TEST_F(HostPaths, AReadAtAnOffsetLeavesTheFilesPositionAlone) {
  writeFile(in(L"SAUCED.ANS"), "0123456789");
  FileIdentity identity;
  const HostFile file = openSourceAt(HostPath("SAUCED.ANS"), identity);
  char block[4] = {};
  ASSERT_EQ(readFileBlock(file, block, 2), 2U);
  EXPECT_EQ(fileSizeOf(file), 10U);
  ASSERT_EQ(readFileAt(file, 6, block, 4), 4U);
  EXPECT_EQ(std::string(block, 4), "6789");
  EXPECT_EQ(readFileAt(file, 10, block, 4), 0U);
  EXPECT_EQ(readAll(file), "23456789");
}

// The system's messages read inside a line: no line end, no full stop.
TEST(HostErrorMessage, IsTheSystemsOwnTextInALine) {
  for (const int code :
       {int{ERROR_FILE_NOT_FOUND}, int{ERROR_ACCESS_DENIED}, int{ERROR_DISK_FULL}, 99999}) {
    const std::string message = hostErrorMessage(code);
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_FALSE(message.ends_with('.')) << message;
    EXPECT_FALSE(message.ends_with(' ')) << message;
  }
  EXPECT_EQ(hostErrorMessage(99999), "Windows error 99999");
}

// The pure split against Windows' own CommandLineToArgvW, on lines that
// hold every rule of quotes and backslashes.
TEST(HostArguments, SplitAsCommandLineToArgvWSplits) {
  const std::wstring lines[] = {
      L"batch a b",
      L"\"C:\\Board Tools\\batch.exe\" \"C:\\Art Files\\\\\" x",
      L"batch a\\\\\"b c\" d\\\\\\\"e \"f\"\"g h\" \"i\"\"\"j k\"",
      L"batch \"\" \"\"\" \t a\"\"b \\\\server\\share\\",
      L"batch \u65e5\u672c \U0001F600 \"\u00e9 \u00d8\"",
      L"C:\\Tools\\batch.exe -o \"out dir\" --lf",
  };
  for (const std::wstring &line : lines) {
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(words, nullptr);
    std::vector<std::u16string> expected;
    for (int i = 0; i < count; ++i) {
      const std::wstring word = words[i];
      expected.emplace_back(word.begin(), word.end());
    }
    LocalFree(static_cast<HLOCAL>(words));
    EXPECT_EQ(argumentsFromCommandLine(std::u16string(line.begin(), line.end())), expected)
        << test::utf8Of(line);
  }
}

} // namespace
} // namespace tagshift::runtime
