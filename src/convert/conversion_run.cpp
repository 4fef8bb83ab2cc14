#include "convert/conversion_run.h"

#include "convert/text_conversion.h"
#include "runtime/text_file.h"

namespace tagshift::convert {

void runConversion(MacroForm form, std::string_view sourceName, std::string_view destinationName,
                   const std::function<void()> &bothFilesOpen) {
  // The source is opened first, so that a missing source leaves no
  // destination behind.
  runtime::InputTextFile source(sourceName);
  runtime::OutputTextFile destination(destinationName, source.identity());
  bothFilesOpen();
  convertText(source, destination, form);
  destination.close();
  source.close();
}

} // namespace tagshift::convert
