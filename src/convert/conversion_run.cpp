#include "convert/conversion_run.h"

#include "convert/translate.h"
#include "runtime/text.h"
#include "runtime/text_file.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace tagshift::convert {

namespace {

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

// The run is stopping with `stop`: the destination gets the lines converted
// before it. A close that fails then loses some of them.
void closeAfterStop(runtime::OutputTextFile &destination, std::exception_ptr stop) {
  try {
    destination.close();
  } catch (const runtime::RunTimeError &closeFailure) {
    throw FailedCloseAfterStop(std::move(stop), closeFailure);
  }
}

} // namespace

void runConversion(MacroForm form, std::string_view sourceName, std::string_view destinationName,
                   const std::function<void()> &bothFilesOpen) {
  // The source is opened first, so that a missing source leaves no
  // destination behind.
  runtime::InputTextFile source(sourceName);
  runtime::OutputTextFile destination(destinationName, source.identity());
  try {
    bothFilesOpen();
    convertLines(source, destination, form);
  } catch (...) {
    closeAfterStop(destination, std::current_exception());
    throw;
  }
  destination.close();
  source.close();
}

} // namespace tagshift::convert
