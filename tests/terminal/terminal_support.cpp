/*
 * Starts programs on a terminal for the screen tests, describes the screens they should leave, and
 * judges the ones they did leave. start() and startInShell() hand PtyRun a screen already full of
 * coloured text, against which leftovers stand out. Expected screens use PC colour numbers, which
 * pcForeground() and pcBackground() turn into the model's colours before shows() compares them run
 * by run. FedSource offers a named pipe whose contents and end the caller controls.
 */
#include "terminal_support.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tagshift::terminal {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) in the terminal's ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white); 8 to 15 are the bright versions of 0 to 7.
constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

// The low three bits pick the hue and bit 3 the brightness, which both orders share. PC colour 14
// has hue 6, which maps to 3, and 3 + 8 gives 11.
Colour terminalColour(int pcColour) {
  return {kAnsiOfPc[static_cast<std::size_t>(pcColour & 7)] + (pcColour & 8)};
}

// The PC colour a terminal colour stands for, for messages.
std::string pcName(Colour colour, int defaultColour) {
  // The default has no number of its own, so the caller says which one it stands for: 7 as
  // foreground, 0 as background.
  if (colour.index == Colour::kDefault) {
    return std::to_string(defaultColour);
  }
  for (int pc = 0; pc < 16; ++pc) {
    if (terminalColour(pc) == colour) {
      return std::to_string(pc);
    }
  }
  return "?";
}

std::string describe(const std::vector<ColourRun> &runs) {
  std::string shown;
  for (const ColourRun &run : runs) {
    shown += " \"" + run.text + "\"" + pcName(run.foreground, 7) + "/" + pcName(run.background, 0);
  }
  return shown;
}

std::vector<ColourRun> asRuns(const std::vector<Shown> &expected) {
  std::vector<ColourRun> runs;
  runs.reserve(expected.size());
  for (const Shown &shown : expected) {
    // One entry becomes one run. TerminalModel::runs() joins neighbours of equal colours, so two
    // such entries in a row could never match; write them as one.
    runs.push_back({shown.text, pcForeground(shown.foreground), pcBackground(shown.background)});
  }
  return runs;
}

std::string rule() {
  // The parentheses matter: in braces, 79 and '=' would be taken as two characters.
  return std::string(79, '=');
}
// The blanks belong to the expected run, because runs() starts at column 1 whether or not those
// cells were written.
std::string indented(std::string_view text) {
  return std::string(33, ' ') + std::string(text);
}

} // namespace

// PC colour 7 as foreground, like 0 as background, is expected as the terminal's default. Colour{}
// and Colour{7} are not equal, so a glyph written under SGR 37 does not match an expected 7.
Colour pcForeground(int colour) {
  return colour == 7 ? Colour{} : terminalColour(colour);
}

Colour pcBackground(int colour) {
  return colour == 0 ? Colour{} : terminalColour(colour);
}

std::string describe(const TerminalModel &screen) {
  std::ostringstream out;
  out << "screen " << screen.columns() << "x" << screen.rows() << ", cursor at row "
      << screen.cursorRow() << " column " << screen.cursorColumn() << ":\n";
  for (int row = 1; row <= screen.rows(); ++row) {
    const std::vector<ColourRun> runs = screen.runs(row);
    if (!runs.empty()) {
      out << "  row " << row << ":" << describe(runs) << "\n";
    }
  }
  for (const std::string &what : screen.unexpected()) {
    out << "  not understood: " << what << "\n";
  }
  return out.str();
}

::testing::AssertionResult shows(const TerminalModel &screen, const ExpectedScreen &expected) {
  std::ostringstream differences;
  for (int row = 1; row <= screen.rows(); ++row) {
    const auto wanted = expected.find(row);
    // A row without an entry must hold no written glyph, so earlier output left standing there
    // counts as a difference.
    const std::vector<ColourRun> wantedRuns =
        wanted == expected.end() ? std::vector<ColourRun>{} : asRuns(wanted->second);
    const std::vector<ColourRun> actual = screen.runs(row);
    if (actual != wantedRuns) {
      differences << "  row " << row << " expected:" << describe(wantedRuns) << "\n"
                  << "  row " << row << " shows:   " << describe(actual) << "\n";
    }
    // The screen was blanked in the PC's normal colours: no blank cell may
    // keep another background.
    for (int column = 1; column <= screen.columns(); ++column) {
      const Cell &blank = screen.cell(row, column);
      // Runs reach only to a row's last written cell, so the blanks after it are checked here. The
      // first one found stands for its row.
      if (!blank.written && blank.background != Colour{}) {
        differences << "  row " << row << " column " << column << " is blank in background "
                    << pcName(blank.background, 0) << "\n";
        break;
      }
    }
  }
  if (differences.str().empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\n" << differences.str() << describe(screen);
}

bool keyboardModeGivenBack(const PtyRun &run) {
  const termios mode = run.mode();
  const termios shell = shellTerminalMode();
  // Only these flags are compared; other bits of the two modes may differ without changing the
  // answer.
  constexpr tcflag_t kLineModes = ICANON | ECHO | ECHONL | ISIG | IEXTEN | NOFLSH;
  constexpr tcflag_t kInputModes = ICRNL | IXON;
  return (mode.c_lflag & kLineModes) == (shell.c_lflag & kLineModes) &&
         (mode.c_iflag & kInputModes) == (shell.c_iflag & kInputModes);
}

// Gives the bytes as a terminal line with ONLCR set passes them on. A CR already there is kept, so
// "\r\n" becomes "\r\r\n".
std::string asPassedOn(std::string_view written) {
  std::string passedOn;
  for (const char byte : written) {
    if (byte == '\n') {
      passedOn += '\r';
    }
    passedOn += byte;
  }
  return passedOn;
}

::testing::AssertionResult leftUsable(const PtyRun &run, TerminalColours found) {
  const TerminalModel &screen = run.screen();
  // Faults are gathered rather than returned one at a time, so a single failure lists them all.
  std::ostringstream faults;
  if (!screen.cursorVisible()) {
    faults << "  the cursor is hidden\n";
  }
  const ScrollRegion region = screen.scrollRegion();
  if (region != ScrollRegion{1, screen.rows()}) {
    faults << "  rows " << region.top << " to " << region.bottom
           << " scroll, not the whole screen\n";
  }
  if (screen.foreground() != found.foreground || screen.background() != found.background) {
    faults << "  the colours are not back as found\n";
  }
  if (!keyboardModeGivenBack(run)) {
    faults << "  the keyboard mode was not given back\n";
  }
  for (const std::string &what : screen.unexpected()) {
    faults << "  the terminal got what it does not know: " << what << "\n";
  }
  if (faults.str().empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\n" << faults.str() << describe(screen);
}

::testing::AssertionResult bottomRowKeptFree(const TerminalModel &screen) {
  const int bottom = screen.rows();
  // The mark covers the time since the last forgetHistory() or resize(), and a glyph that was
  // erased or scrolled away since still counts.
  if (screen.glyphWasWrittenOn(bottom)) {
    return ::testing::AssertionFailure() << "output reached the bottom row\n" << describe(screen);
  }
  const std::vector<ScrollRegion> &regions = screen.scrollRegionsSet();
  // Only the first region set is held to this; later ones, such as a return to the whole screen,
  // are allowed.
  if (regions.empty() || regions.front() != ScrollRegion{1, bottom - 1}) {
    return ::testing::AssertionFailure()
           << "the scrolling region was not set to rows 1 to " << bottom - 1 << " first";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult coloursLeftAt(const TerminalModel &screen, int foreground,
                                         int background) {
  if (screen.foreground() == pcForeground(foreground) &&
      screen.background() == pcBackground(background)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "colours left at " << pcName(screen.foreground(), 7) << " on "
         << pcName(screen.background(), 0) << ", expected " << foreground << " on " << background;
}

// The sequence names no column, so each text starts at column 1. Brown on blue stays selected at
// the end: a program that erases before choosing its own colours fills cells with blue, which
// shows() reports.
std::string busyScreen(TerminalSize size) {
  std::string bytes = "\x1b[33;44m"; // brown on blue
  for (int row = 1; row <= size.rows; ++row) {
    bytes += "\x1b[" + std::to_string(row) + "H" + "earlier output on row " + std::to_string(row);
  }
  return bytes;
}

// The keys are screen rows counted from 1. Rows left out, such as 3 and 5, have to be blank when
// shows() compares.
ExpectedScreen conversionScreen(std::string_view sourceName, std::string_view destinationName) {
  return {
      {2, {{std::string(text::kCreditLine)}}},
      {4, conversionTitle(sourceName, destinationName)},
      {6, {{"Done!"}}},
  };
}

std::vector<Shown> conversionTitle(std::string_view sourceName, std::string_view destinationName) {
  // The blanks around the names sit in the uncoloured pieces; moving one into a coloured piece
  // would change the expected runs.
  return {
      {"TAGSHIFT", 14}, {" actually converting "},          {std::string(sourceName), 11},
      {" to "},         {std::string(destinationName), 10},
  };
}

// Each inner list is one line, and an empty one is a blank line that keeps the later lines at
// their distance. Spelling is part of the expected text, "programm" included, so correcting it
// here changes what is expected.
std::vector<std::vector<Shown>> helpLines() {
  return {
      {{"TAG", 11},
       {"SHIFT", 3},
       {" to ", 11},
       {"Concord", 3},
       {" macro converter for BBS display files "},
       {"Version 2.01 Gamma-4", 2}},
      {},
      {{rule()}},
      {{"TAGSHIFT converts SuperBBS macros in ANSI Files to CONCORD macros.", 10}},
      {},
      {{"The source *.ANS file is read linewise, converted and written back to the new"}},
      {{"destination file with the extension .CVT (convert). Just rename them afterwards"}},
      {},
      {{rule()}},
      {{"Call the programm with: TAGSHIFT xx ANSIFILE  (file without path & extension)", 11}},
      {},
      {{indented("xx is for the kind of macro output.")}},
      {{indented("SF = Shortform (a little bit cryptic)")}},
      {{indented("LF = Longform (as described in the manual)")}},
      {},
      {{rule()}},
      {{"TAGSHIFT's 'Sub-Version' Number (after the Dot) reflects the concord version it"}},
      {{"depends on. So THIS is version 2 of TAGSHIFT, depending Concord V.01-Gamma 4"}},
  };
}

// Since this object holds a writing end itself, a reader meets the end of the input only after
// end() closes it. O_CLOEXEC keeps that end from programs started meanwhile, where a leftover copy
// would hold the pipe open.
FedSource::FedSource(const std::filesystem::path &file) {
  if (mkfifo(file.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkfifo");
  }
  // Open for reading too, so that neither this open nor the program's waits
  // for the other end.
  fd_ = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "open the named pipe");
  }
}

FedSource::~FedSource() {
  end();
}

void FedSource::feed(std::string_view bytes) const {
  writeEverything(fd_, bytes, "feeding the named pipe");
}

// Setting fd_ to -1 makes a second call harmless, which the destructor needs when end() was called
// before. Nothing can be fed afterwards.
void FedSource::end() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

PtyRun &TerminalTest::start(const std::vector<std::string> &arguments, PtyOptions options) {
  options.workingDirectory = directory_.path();
  // run_ owns the run, so a reference from an earlier start is no longer valid once this
  // assignment is done. The busy screen is made for the same size as the terminal.
  run_ = std::make_unique<PtyRun>(kProgram, arguments, options, busyScreen(options.size));
  return *run_;
}

PtyRun &TerminalTest::startInShell(const std::string &commandLine, PtyOptions options) {
  options.workingDirectory = directory_.path();
  // The command line goes to the shell as one argument, so its quotes, pipes and redirections are
  // the shell's to read.
  run_ = std::make_unique<PtyRun>("/bin/sh", std::vector<std::string>{"-c", commandLine}, options,
                                  busyScreen(options.size));
  return *run_;
}

void TerminalTest::put(std::string_view name, std::string_view bytes) const {
  e2e::writeFile(file(name), bytes);
}

std::string TerminalTest::contents(std::string_view name) const {
  return e2e::readFile(file(name));
}

void TerminalTest::putExample() const {
  // Without an overwrite option copy_file() throws if the target exists, so this works once per
  // directory.
  std::filesystem::copy_file(kExamples / "WELCOME.ANS", file("WELCOME.ANS"));
}

} // namespace tagshift::terminal
