#include "convert/conversion_run.h"

#include "convert/translate.h"
#include "runtime/text.h"
#include "runtime/text_file.h"

#include <memory>
#include <string>

namespace tagshift::convert {

namespace {

using runtime::Console;
using runtime::PcColour;

void showConversionTitle(Console &console, std::string_view sourceName,
                         std::string_view destinationName) {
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
  console.writeLine(destinationName);
}

void convertLines(runtime::InputTextFile &source, runtime::OutputTextFile &destination,
                  MacroForm form) {
  // Reused for every line, so that converting allocates nothing per line.
  std::string line;
  line.reserve(runtime::kMaxTextLength);
  auto converted = std::make_unique<TranslationBuffer>();
  bool ended = false;
  while (!ended) {
    source.readLine(line);
    ended = source.atEnd();
    destination.writeLine(translateLine(line, form, *converted));
  }
}

} // namespace

void runConversion(Console &console, MacroForm form, std::string_view sourceName,
                   std::string_view destinationName) {
  showConversionTitle(console, sourceName, destinationName);
  // The source is opened first, so that a missing source leaves no
  // destination behind.
  runtime::InputTextFile source(sourceName);
  runtime::OutputTextFile destination(destinationName, source.identity());
  console.setColours(PcColour::LightGrey, PcColour::Black);
  console.writeLine();
  convertLines(source, destination, form);
  destination.close();
  source.close();
  console.writeLine("Done!");
  console.writeLine();
}

} // namespace tagshift::convert
