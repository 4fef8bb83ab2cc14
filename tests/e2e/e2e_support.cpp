/*
 * Builds the exact bytes the tests expect on redirected standard output, compares them with what a
 * run produced, and starts that run. The screen texts nest: the done, translation-error and
 * failure screens are the conversion title with their own ending appended, so a change to the
 * title reaches them all. The comparisons return assertion results whose messages carry escaped
 * excerpts, as raw control or code page 437 bytes would garble a log. A fixture's run passes
 * through runIn to runTheProgram, which merges the invocation's environment into the options
 * before handing both to runProgram.
 */
#include "e2e_support.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tagshift::e2e {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kShownContext = 24;
constexpr std::size_t kShownWhole = 400;

// With an empty text this yields a bare CR LF, which is how the screens below write their empty
// lines.
std::string line(std::string_view text) {
  return std::string(text) + std::string(kLineEnd);
}

std::string rule() {
  return line(std::string(79, '='));
}

std::string indented(std::string_view text) {
  return line(std::string(33, ' ') + std::string(text));
}

// The leading CR LF matters: after text that already ended its line it shows as an empty line
// before the report.
std::string reportLine(Report report) {
  return std::string(kLineEnd) + std::string(report.text) + " in Modul TAGSHIFT an Adresse " +
         std::string(report.location) + std::string(kLineEnd);
}

// Printable ASCII stays as it is and other bytes become a backslash, x and two hex digits, so CR
// shows as \x0D. A backslash is doubled, so that a literal \x0D in the data cannot be mistaken for
// an escaped byte.
std::string escaped(std::string_view bytes) {
  std::string shown;
  for (const char byte : bytes) {
    // Where char is signed, 0x84 is negative and would print as FFFFFF84; the cast keeps it at two
    // digits and in the right range for the comparisons.
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (value >= 32 && value < 127) {
      shown += byte;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", value);
      shown += hex;
    }
  }
  return shown;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "..." + a
// temporary string in a Release build.
std::string quoted(std::string_view bytes) {
  std::string shown = "\"";
  shown += escaped(bytes);
  shown += '"';
  return shown;
}

// Shows up to 48 bytes, starting 24 before the offset: offset 100 gives bytes 76 to 123, offset 10
// gives 0 to 47. The comparison keeps the unsigned subtraction from wrapping. The offset must not
// exceed the size, or substr may throw.
std::string window(std::string_view bytes, std::size_t offset) {
  const std::size_t start = offset > kShownContext ? offset - kShownContext : 0;
  return quoted(bytes.substr(start, 2 * kShownContext));
}

// The limit counts bytes before escaping, so 400 control bytes can still print as 1,600
// characters.
std::string shownWhole(std::string_view bytes) {
  if (bytes.size() <= kShownWhole) {
    return quoted(bytes);
  }
  std::string shown = quoted(bytes.substr(0, kShownWhole));
  shown += "... (";
  shown += std::to_string(bytes.size());
  shown += " bytes)";
  return shown;
}

} // namespace

std::string formArgument(MacroForm form) {
  return form == MacroForm::Long ? "LF" : "SF";
}

namespace screen {

std::string commandLineMessage(std::string_view message) {
  return std::string(kLineEnd) + std::string(kLineEnd) + line(message);
}

std::string helpScreen() {
  std::string text = std::string(kLineEnd) + std::string(kLineEnd);
  text += line("TAGSHIFT to Concord macro converter for BBS display files Version 2.01 Gamma-4");
  text += line("");
  text += rule();
  text += line("TAGSHIFT converts SuperBBS macros in ANSI Files to CONCORD macros.");
  text += line("");
  text += line("The source *.ANS file is read linewise, converted and written back to the new");
  text += line("destination file with the extension .CVT (convert). Just rename them afterwards");
  text += line("");
  text += rule();
  text += line("Call the programm with: TAGSHIFT xx ANSIFILE  (file without path & extension)");
  text += line("");
  text += indented("xx is for the kind of macro output.");
  text += indented("SF = Shortform (a little bit cryptic)");
  text += indented("LF = Longform (as described in the manual)");
  text += line("");
  text += rule();
  text += line("TAGSHIFT's 'Sub-Version' Number (after the Dot) reflects the concord version it");
  text += line("depends on. So THIS is version 2 of TAGSHIFT, depending Concord V.01-Gamma 4");
  return text;
}

std::string conversionTitle(std::string_view sourceName, std::string_view destinationName) {
  // The command line's two empty lines, then the run clears the screen
  // (which leaves nothing on redirected output) and writes its title.
  std::string text = std::string(kLineEnd) + std::string(kLineEnd);
  // Together with the two above, this makes three empty lines before the title.
  text += line("");
  text += line("TAGSHIFT Version 2.01 Gamma-4 - display file macro converter");
  text += line("");
  text += line("TAGSHIFT actually converting " + std::string(sourceName) + " to " +
               std::string(destinationName));
  return text;
}

std::string conversionDone(std::string_view sourceName, std::string_view destinationName) {
  return conversionTitle(sourceName, destinationName) + line("") + line("Done!") + line("");
}

std::string translationError(std::string_view sourceName, std::string_view destinationName) {
  return conversionTitle(sourceName, destinationName) + line("") + line("") +
         line("ERROR in translation table, please inform author") + line("");
}

// One empty line separates the title from the report here, the one reportLine brings;
// failedConverting has two, because the conversion has already written its own.
std::string failedOpening(std::string_view sourceName, std::string_view destinationName,
                          Report report) {
  return conversionTitle(sourceName, destinationName) + reportLine(report);
}

std::string failedConverting(std::string_view sourceName, std::string_view destinationName,
                             Report report) {
  return conversionTitle(sourceName, destinationName) + line("") + reportLine(report);
}

std::string runTimeErrorReport(Report report) {
  return reportLine(report);
}

} // namespace screen

::testing::AssertionResult sameBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) {
    return ::testing::AssertionSuccess();
  }
  // The form with both ends stops at the shorter text. If one is a prefix of the other, as "abc"
  // and "abcd", the offset is the shorter size, 3, which is still a valid start for both windows.
  const auto mismatch =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
  return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                       << actual.size() << "; first difference at offset " << offset
                                       << "\n  expected around it: " << window(expected, offset)
                                       << "\n  actual around it:   " << window(actual, offset);
}

::testing::AssertionResult endedWith(const ProgramRun &run, int status) {
  // Any output on standard error fails the check, even with the expected status.
  if (run.exited && run.exitStatus == status && run.standardError.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << static_cast<const test_support::Ending &>(run) << " (expected exit status " << status
         << ")\n  stdout: " << shownWhole(run.standardOutput)
         << "\n  stderr: " << shownWhole(run.standardError);
}

std::string repeated(std::string_view text, std::size_t count) {
  std::string result;
  result.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    result += text;
  }
  return result;
}

std::vector<std::string> entriesOf(const std::filesystem::path &directory) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting by byte value, upper case before lower,
  // makes the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

DirectoryState stateOf(const std::filesystem::path &directory) {
  DirectoryState state;
  state.names = entriesOf(directory);
  for (const auto &entry : std::filesystem::directory_iterator(directory)) {
    // Links are not followed: one of them may lead to /dev/full.
    if (entry.symlink_status().type() != std::filesystem::file_type::regular) {
      continue;
    }
    // The entry is made before the read, so a file that cannot be read still appears in the state,
    // with the placeholder set below.
    std::string &bytes = state.regularFiles[entry.path().filename().string()];
    try {
      bytes = readFile(entry.path());
    } catch (const std::runtime_error &) {
      bytes = "(unreadable)";
    }
  }
  return state;
}

// The options are taken by value, so the changes made here do not reach the caller's copy.
ProgramRun runTheProgram(const std::vector<std::string> &arguments, RunOptions options,
                         const std::vector<std::string> &driveDirectories) {
  Invocation invocation = invocationOf(arguments, driveDirectories);
  options.environment.insert(options.environment.end(), invocation.environment.begin(),
                             invocation.environment.end());
  if (programUnderTest().windows && options.standardOutput == OutputChannel::File) {
    // Opened on the Windows side, as cmd opens a redirection: wine knows
    // the share modes of a file that a Windows program opened, not of one
    // that it got from Linux.
    options.environment.push_back(
        "TAGSHIFT_STANDARD_OUTPUT=" + std::string(options.appendToOutputFile ? ">>" : ">") +
        windowsPathOf(options.outputFile));
    // The redirection now travels in the environment, so runProgram must not be asked to use the
    // file as well.
    options.standardOutput = OutputChannel::Captured;
  }
  return runProgram(invocation.words, options);
}

// Returns a bool instead of skipping, because GTEST_SKIP only returns from the function it stands
// in; the test body has to call it.
bool skippedOnWindows(const char *reason) {
  return reason != nullptr && programUnderTest().windows;
}

ProgramRun ProgramTest::run(const std::vector<std::string> &arguments) const {
  return runIn(directory_.path(), arguments);
}

// Everything but the working directory keeps its default; tests that need other options call
// runTheProgram themselves.
ProgramRun ProgramTest::runIn(const std::filesystem::path &directory,
                              const std::vector<std::string> &arguments) const {
  RunOptions options;
  options.workingDirectory = directory;
  return runTheProgram(arguments, options);
}

} // namespace tagshift::e2e
