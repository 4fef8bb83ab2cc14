/*
 * Writes the help screen from fixed texts, top to bottom, changing the console's colours between
 * its parts. The banner is put together from coloured runs, a credit and the version, and the
 * widths of the banner, the rule and the indent are checked while compiling. A changed text that
 * breaks the layout therefore stops the build instead of spoiling the screen.
 */
#include "frontend/help_screen.h"

#include "frontend/version.h"

#include <array>
#include <string_view>

namespace tagshift::frontend {

using runtime::PcColour;

namespace {

struct ColouredRun {
  PcColour colour;
  std::string_view text;
};

// The banner's title, in four runs of alternating colours.
constexpr std::array kTitleRuns{
    ColouredRun{PcColour::LightCyan, "TAG"},
    ColouredRun{PcColour::Cyan, "SHIFT"},
    ColouredRun{PcColour::LightCyan, " to "},
    ColouredRun{PcColour::Cyan, "Concord"},
};
constexpr std::string_view kCredit = " macro converter for BBS display files ";

// Adds up the runs at compile time, 3 + 5 + 4 + 7 = 19, so that the assertions below can use the
// sum.
constexpr std::size_t titleLength() {
  std::size_t length = 0;
  for (const auto &run : kTitleRuns) {
    length += run.text.size();
  }
  return length;
}
static_assert(titleLength() == 19);
static_assert(kCredit.size() == 39);
// Leaves 20 characters for kVersion. Its fixed words take 16 of them, so the build's version
// number must have exactly four characters, or this assertion fails.
static_assert(titleLength() + kCredit.size() + kVersion.size() == 78);

constexpr std::string_view kRule =
    "===============================================================================";
static_assert(kRule.size() == 79);

// The longest text written behind these 33 blanks has 42 characters and ends at column 75, within
// an 80-column row.
constexpr std::string_view kIndent = "                                 ";
static_assert(kIndent.size() == 33);

void writeBanner(runtime::Console &console) {
  for (const auto &run : kTitleRuns) {
    console.setColours(run.colour, PcColour::Black);
    console.write(run.text);
  }
  // From here on only the text colour is named; the title runs have already set the background to
  // black.
  console.setColours(PcColour::LightGrey);
  console.write(kCredit);
  console.setColours(PcColour::Green);
  console.writeLine(kVersion);
}

void writeIndented(runtime::Console &console, std::string_view text) {
  console.write(kIndent);
  console.writeLine(text);
}

} // namespace

// Does not clear the screen. The two empty lines that the program writes first and the 18 lines
// from here make 20 rows, which fit a 25-row screen.
void showHelpScreen(runtime::Console &console) {
  writeBanner(console);
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.writeLine();
  console.writeLine(kRule);
  console.setColours(PcColour::LightGreen);
  console.writeLine("TAGSHIFT converts SuperBBS macros in ANSI Files to CONCORD macros.");
  console.writeLine();
  console.setColours(PcColour::LightGrey);
  console.writeLine(
      "The source *.ANS file is read linewise, converted and written back to the new");
  console.writeLine(
      "destination file with the extension .CVT (convert). Just rename them afterwards");
  console.writeLine();
  console.writeLine(kRule);
  console.setColours(PcColour::LightCyan);
  console.writeLine(
      "Call the programm with: TAGSHIFT xx ANSIFILE  (file without path & extension)");
  console.writeLine();
  // The last colour change: all that follows is light grey, and so is whatever is written after
  // the help screen.
  console.setColours(PcColour::LightGrey);
  writeIndented(console, "xx is for the kind of macro output.");
  writeIndented(console, "SF = Shortform (a little bit cryptic)");
  writeIndented(console, "LF = Longform (as described in the manual)");
  console.writeLine();
  console.writeLine(kRule);
  console.writeLine(
      "TAGSHIFT's 'Sub-Version' Number (after the Dot) reflects the concord version it");
  console.writeLine("depends on. So THIS is version 2 of TAGSHIFT, depending Concord V.01-Gamma 4");
}

} // namespace tagshift::frontend
