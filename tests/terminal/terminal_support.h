// What the terminal tests share: the program's colours as a terminal shows
// them, expected screens written row by row, and a fixture that runs the
// program in a pseudo-terminal in a fresh directory.
#pragma once

#include "e2e/program_runner.h"
#include "pty_run.h"
#include "terminal_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::terminal {

inline const std::filesystem::path kProgram = TAGSHIFT_BINARY;
inline const std::filesystem::path kExamples = TAGSHIFT_EXAMPLES_DIR;

// The terminal colour a PC colour appears in. The PC's normal colours,
// light grey (7) on black (0), are the terminal's own default colours.
Colour pcForeground(int colour);
Colour pcBackground(int colour);

// A run of text in PC colours, as a test expects it on the screen.
struct Shown {
  std::string text; // UTF-8, as the terminal shows it
  int foreground = 7;
  int background = 0;
};

// The rows a screen must show; every row not listed must be empty.
using ExpectedScreen = std::map<int, std::vector<Shown>>;

// Every row as expected, text and colours; on failure the whole screen.
::testing::AssertionResult shows(const TerminalModel &screen, const ExpectedScreen &expected);

// The colours a terminal is set to.
struct TerminalColours {
  Colour foreground;
  Colour background;
};

// The terminal as the next program finds it: cursor visible, the whole
// screen scrolling, the colours `found` (the terminal's own unless a
// program that never set any was told otherwise), the shell's keyboard mode
// back, and no byte the terminal model does not know.
::testing::AssertionResult leftUsable(const PtyRun &run, TerminalColours found = {});

// Output kept off the bottom row: the program set the scrolling region to
// the rows above it before writing, and never put a glyph on it.
::testing::AssertionResult bottomRowKeptFree(const TerminalModel &screen);

// The colours the program has set last.
::testing::AssertionResult coloursLeftAt(const TerminalModel &screen, int foreground,
                                         int background);

// Bytes that leave a screen full of text, the bottom row included, in
// colours other than the defaults (kBusyColours, still set), with the cursor
// on the bottom row: what the shell and earlier programs left behind.
std::string busyScreen(TerminalSize size);
inline const TerminalColours kBusyColours = {Colour{3}, Colour{4}}; // brown on blue

// Bytes as the terminal passes what a program writes on to the screen: it
// puts a CR before every LF (ONLCR), so CR LF arrives as CR CR LF.
std::string asPassedOn(std::string_view written);

// The keyboard mode the shell handed over is back.
bool keyboardModeGivenBack(const PtyRun &run);

std::string describe(const TerminalModel &screen);

// The texts of the screens, as a UTF-8 terminal shows them.
namespace text {
inline constexpr std::string_view kUsageLine = "Call: TAGSHIFT xx FILENAME  or  TAGSHIFT /?";
inline constexpr std::string_view kCreditLine =
    "TAGSHIFT Version 2.01 Gamma-4 - display file macro converter";
inline constexpr std::string_view kTranslationError =
    "ERROR in translation table, please inform author";
inline constexpr std::string_view kPressAnyKey = "Beliebige Taste zum Fortsetzen drücken";
} // namespace text

// Rows 1 to 7 of the conversion screen: title, names and "Done!".
ExpectedScreen conversionScreen(std::string_view sourceName, std::string_view destinationName);
// Row 4 alone: "TAGSHIFT actually converting SOURCE to DESTINATION".
std::vector<Shown> conversionTitle(std::string_view sourceName, std::string_view destinationName);
// The help screen from row 3 on, 18 rows.
std::vector<std::vector<Shown>> helpLines();

// A source file that the test writes while the program reads it: a named
// pipe, so that a conversion lasts exactly as long as the test wants it
// to, however fast or slow the machine. The program finds it open and
// waits for each line it reads.
class FedSource {
public:
  explicit FedSource(const std::filesystem::path &file);
  ~FedSource();
  FedSource(const FedSource &) = delete;
  FedSource &operator=(const FedSource &) = delete;

  void feed(std::string_view bytes) const;
  // The program reads the end of the file.
  void end();

private:
  int fd_ = -1;
};

// A test that runs the program in a terminal, in its own temporary
// directory.
class TerminalTest : public ::testing::Test {
protected:
  PtyRun &start(const std::vector<std::string> &arguments, PtyOptions options = {});
  // Runs a command line in sh, as a shell without job control runs it:
  // every program of a pipeline in the foreground.
  PtyRun &startInShell(const std::string &commandLine, PtyOptions options = {});

  std::filesystem::path file(std::string_view name) const { return directory_.path() / name; }
  void put(std::string_view name, std::string_view bytes) const;
  std::string contents(std::string_view name) const;
  // The shipped example display file, WELCOME.ANS.
  void putExample() const;

private:
  e2e::TemporaryDirectory directory_;
  std::unique_ptr<PtyRun> run_;
};

} // namespace tagshift::terminal
