#include "frontend/help_screen.h"

#include <array>
#include <string_view>

namespace tagshift::frontend {

namespace {

struct ColouredRun {
  int colour;
  std::string_view text;
};

// The banner's title, in four runs of alternating colours.
constexpr std::array kTitleRuns{
    ColouredRun{11, "TAG"},
    ColouredRun{3, "SHIFT"},
    ColouredRun{11, " to "},
    ColouredRun{3, "Concord"},
};
constexpr std::string_view kCredit = " macro converter for BBS display files ";
constexpr std::string_view kVersion = "Version 2.01 Gamma-4";

constexpr std::size_t titleLength() {
  std::size_t length = 0;
  for (const auto &run : kTitleRuns) {
    length += run.text.size();
  }
  return length;
}
static_assert(titleLength() == 19);
static_assert(kCredit.size() == 39);
static_assert(titleLength() + kCredit.size() + kVersion.size() == 78);

constexpr std::string_view kRule =
    "===============================================================================";
static_assert(kRule.size() == 79);

constexpr std::string_view kIndent = "                                 ";
static_assert(kIndent.size() == 33);

void writeBanner(runtime::Console &console) {
  for (const auto &run : kTitleRuns) {
    console.setColours(run.colour, 0);
    console.write(run.text);
  }
  console.setColours(7);
  console.write(kCredit);
  console.setColours(2);
  console.writeLine(kVersion);
}

void writeIndented(runtime::Console &console, std::string_view text) {
  console.write(kIndent);
  console.writeLine(text);
}

} // namespace

void showHelpScreen(runtime::Console &console) {
  writeBanner(console);
  console.setColours(7, 0);
  console.writeLine();
  console.writeLine(kRule);
  console.setColours(10);
  console.writeLine("TAGSHIFT converts SuperBBS macros in ANSI Files to CONCORD macros.");
  console.writeLine();
  console.setColours(7);
  console.writeLine("The source *.ANS file is read linewise, converted and written back to the new");
  console.writeLine("destination file with the extension .CVT (convert). Just rename them afterwards");
  console.writeLine();
  console.writeLine(kRule);
  console.setColours(11);
  console.writeLine("Call the programm with: TAGSHIFT xx ANSIFILE  (file without path & extension)");
  console.writeLine();
  console.setColours(7);
  writeIndented(console, "xx is for the kind of macro output.");
  writeIndented(console, "SF = Shortform (a little bit cryptic)");
  writeIndented(console, "LF = Longform (as described in the manual)");
  console.writeLine();
  console.writeLine(kRule);
  console.writeLine("TAGSHIFT's 'Sub-Version' Number (after the Dot) reflects the concord version it");
  console.writeLine("depends on. So THIS is version 2 of TAGSHIFT, depending Concord V.01-Gamma 4");
}

} // namespace tagshift::frontend
