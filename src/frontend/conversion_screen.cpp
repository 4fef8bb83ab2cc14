/*
 * Writes what surrounds a conversion run, in three calls made in the order title, files opened,
 * done. The colours set on the console carry over from one call to the next, so the order also
 * decides how later text looks.
 */
#include "frontend/conversion_screen.h"

#include "frontend/version.h"

namespace tagshift::frontend {

using runtime::PcColour;

void showConversionTitle(runtime::Console &console, std::string_view sourceName,
                         std::string_view destinationName) {
  // The run's screen starts afresh: the two empty lines of the start stay
  // on a redirected output only.
  console.clear();
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.writeLine();
  console.write("TAGSHIFT ");
  console.write(kVersion);
  console.writeLine(" - display file macro converter");
  console.writeLine();
  console.setColours(PcColour::Yellow, PcColour::Black);
  console.write("TAGSHIFT");
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.write(" actually converting ");
  console.setColours(PcColour::LightCyan, PcColour::Black);
  console.write(sourceName);
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.write(" to ");
  console.setColours(PcColour::LightGreen, PcColour::Black);
  // Light green is left set on purpose: it stays in effect until showFilesOpened is called.
  console.writeLine(destinationName);
}

void showFilesOpened(runtime::Console &console) {
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.writeLine();
}

void showDone(runtime::Console &console) {
  // Sets no colours of its own; after a normal run it relies on the light grey on black from
  // showFilesOpened.
  console.writeLine("Done!");
  console.writeLine();
}

} // namespace tagshift::frontend
