// What the end-to-end tests share: the program's texts as its user sees
// them on redirected standard output, its exit statuses, and a fixture that
// runs it in a fresh directory.
#pragma once

#include "program_runner.h"
#include "program_under_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::e2e {

inline const std::filesystem::path kCorpus = TAGSHIFT_CORPUS_DIR;

enum ExitStatus : int {
  kDone = 0,              // "Done!" or the help screen
  kRefused = 1,           // the usage line or a name error
  kTranslationFailed = 2, // a control code the table lacks
  kRunTimeError = 3,      // the run-time error report
};

enum class MacroForm { Long, Short };

// "LF" or "SF", the first argument that selects the form.
std::string formArgument(MacroForm form);

// The run-time error report's line: its German text (code page 437 bytes)
// and the fixed location of the failing operation.
struct Report {
  std::string_view text;
  std::string_view location;
};

namespace error_text {
inline constexpr std::string_view kIllegalFunctionCall = "Unzul\x84ssiger Funktionsaufruf";
inline constexpr std::string_view kFileNotFound = "Datei nicht gefunden";
inline constexpr std::string_view kDiskFull = "Diskette/Festplatte voll";
inline constexpr std::string_view kInputPastEnd = "Eingabe nach Dateiende";
inline constexpr std::string_view kBadFileName = "Unzul\x84ssiger Dateiname";
inline constexpr std::string_view kDeviceUnavailable = "Ger\x84t nicht verf\x81gbar";
inline constexpr std::string_view kPathFileAccess = "Pfad-/Datei-Zugriffsfehler";
inline constexpr std::string_view kPathNotFound = "Pfad nicht gefunden";
inline constexpr std::string_view kTooManyFiles = "Zu viele Dateien";
inline constexpr std::string_view kPermissionDenied = "Zugriff nicht gestattet";
inline constexpr std::string_view kOutOfStringSpace = "Platz f\x81r Zeichenkette nicht ausreichend";
inline constexpr std::string_view kDeviceFault = "Ger\x84tefehler";
inline constexpr std::string_view kDeviceIoError = "Ger\x84te-E/A-Fehler";
inline constexpr std::string_view kDiskNotReady = "Diskette nicht bereit";
inline constexpr std::string_view kDiskMediaError = "Datentr\x84gerfehler";
} // namespace error_text

// Where each failing operation is reported, the same from run to run.
namespace error_location {
inline constexpr std::string_view kResolveName = "1F3A:0126";
inline constexpr std::string_view kOpenSource = "1F3A:0152";
inline constexpr std::string_view kOpenDestination = "1F3A:0178";
inline constexpr std::string_view kReadSource = "1F3A:01C4";
inline constexpr std::string_view kReadLine = "1F3A:01D8";
inline constexpr std::string_view kWriteDestination = "1F3A:0236";
inline constexpr std::string_view kCloseSource = "1F3A:02A0";
inline constexpr std::string_view kCloseDestination = "1F3A:02AC";
inline constexpr std::string_view kJoinText = "1F3A:0412";
inline constexpr std::string_view kStringSpace = "1F3A:0430";
} // namespace error_location

// When a run-time error stops a conversion run.
enum class Phase {
  Opening,    // before the empty line that starts the conversion
  Converting, // after it
};

// Standard output when it is not the console: only the texts, each line end
// as CR LF, no clearing and no colours.
namespace screen {
inline constexpr std::string_view kUsageLine = "Call: TAGSHIFT xx FILENAME  or  TAGSHIFT /?";
inline constexpr std::string_view kExtensionMessage =
    "Please don't call the filename with extension";
inline constexpr std::string_view kPathMessage = "Please don't include Pathnames in command";

// A message of the command line, on the screen's third line.
std::string commandLineMessage(std::string_view message);
std::string helpScreen();

// The conversion screen up to the line with the two names.
std::string conversionTitle(std::string_view sourceName, std::string_view destinationName);
std::string conversionDone(std::string_view sourceName, std::string_view destinationName);
std::string translationError(std::string_view sourceName, std::string_view destinationName);
// A report raised while a file is opened, before the conversion begins.
std::string failedOpening(std::string_view sourceName, std::string_view destinationName,
                          Report report);
// A report raised while lines are read, converted or written.
std::string failedConverting(std::string_view sourceName, std::string_view destinationName,
                             Report report);
// A report alone, as it follows the message or report before it.
std::string runTimeErrorReport(Report report);
} // namespace screen

// Shows a table row by its rule in test output, instead of its raw bytes.
// A test file's unnamed namespace brings it in with a using-declaration, so
// that GoogleTest finds it for the rows defined there.
template <typename Row>
requires requires(const Row &row) {
  std::string_view(row.rule);
}
void PrintTo(const Row &row, std::ostream *out) {
  *out << row.rule;
}

// Equal bytes, or a message with the two sizes and the first difference,
// shown with control and high bytes escaped.
::testing::AssertionResult sameBytes(std::string_view expected, std::string_view actual);

// The program ended by itself with `status` and wrote nothing to standard
// error; otherwise a message with what it printed.
::testing::AssertionResult endedWith(const ProgramRun &run, int status);

// `text` `count` times over.
std::string repeated(std::string_view text, std::size_t count);

// The names in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path &directory);

// The regular files of a directory with their bytes, and every entry's
// name: what a failed run must leave as it was.
struct DirectoryState {
  std::vector<std::string> names;
  std::map<std::string, std::string> regularFiles;

  bool operator==(const DirectoryState &) const = default;
};

DirectoryState stateOf(const std::filesystem::path &directory);

// Whether the tests and the program are built with AddressSanitizer (and
// UndefinedBehaviorSanitizer beside it), whose run-time parts need file
// descriptors and memory functions of their own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizers = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// Runs the program under test with `arguments` as typed after its name
// (and, on Windows, with each of `driveDirectories` the current directory of
// its drive).
ProgramRun runTheProgram(const std::vector<std::string> &arguments, RunOptions options,
                         const std::vector<std::string> &driveDirectories = {});

// Why a case cannot run against the Windows build: what it needs has no
// counterpart there, or wine, which runs it here, is not Windows in it.
namespace not_on_windows {
inline constexpr const char *kPermissions =
    "POSIX file modes and users: Windows has access lists and the read-only attribute";
inline constexpr const char *kResourceLimits = "POSIX resource limits (setrlimit)";
inline constexpr const char *kSymbolicLinks =
    "symbolic links: Windows makes them only with a privilege, and wine's are Linux links";
inline constexpr const char *kDeviceFiles = "/dev/full, a Linux device file";
inline constexpr const char *kFailingOutput =
    "a broken pipe, /dev/full or a closed descriptor as standard output: POSIX descriptors";
inline constexpr const char *kRemovedDirectory =
    "Windows does not let a process's current directory be removed";
inline constexpr const char *kNamedPipes =
    "a Linux named pipe, which a Windows program under wine cannot be given as a file";
inline constexpr const char *kFlock =
    "flock locks: the Windows build's share modes are tested by WindowsSharing";
inline constexpr const char *kSpellings =
    "several spellings of one name: only a case-sensitive file system holds them, and Windows "
    "matches them by its own rules";
inline constexpr const char *kDriveLetters =
    "drive letters: under wine the current drive is Z:, the Linux root, and the wine prefix "
    "says which letters exist; WindowsDrives tests them";
inline constexpr const char *kTailLength =
    "Windows counts the blank after the program's name in the 126 characters, as DOS did; "
    "WindowsCommandTail tests the longest tail";
} // namespace not_on_windows

// Whether the program under test is the Windows build and `reason` says
// why the case cannot run against it (null: it can).
bool skippedOnWindows(const char *reason);

// A test that runs the program in its own temporary directory.
class ProgramTest {
protected:
  ProgramRun run(const std::vector<std::string> &arguments) const;
  ProgramRun runIn(const std::filesystem::path &directory,
                   const std::vector<std::string> &arguments) const;

  std::filesystem::path file(std::string_view name) const { return directory_.path() / name; }
  void put(std::string_view name, std::string_view bytes) const { writeFile(file(name), bytes); }
  std::string contents(std::string_view name) const { return readFile(file(name)); }
  std::vector<std::string> entries() const { return entriesOf(directory_.path()); }
  const std::filesystem::path &directory() const { return directory_.path(); }

private:
  TemporaryDirectory directory_;
};

} // namespace tagshift::e2e
