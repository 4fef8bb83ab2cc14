#include "convert/conversion_run.h"

#include "convert/text_conversion.h"
#include "runtime/text_file.h"

#include <exception>
#include <utility>

namespace tagshift::convert {

namespace {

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
    convertText(source, destination, form);
  } catch (...) {
    closeAfterStop(destination, std::current_exception());
    throw;
  }
  destination.close();
  source.close();
}

} // namespace tagshift::convert
