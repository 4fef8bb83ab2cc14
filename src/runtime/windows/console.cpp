// Placeholder until the Windows console is written: texts go to standard
// output as they are.
#include "runtime/console.h"

#include <windows.h>

namespace tagshift::runtime {

namespace {

void writeAll(std::string_view bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0 ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

} // namespace

Console::Console() = default;
Console::~Console() = default;

void Console::clear() {}

void Console::setColours(PcColour /*foreground*/) {}

void Console::setColours(PcColour /*foreground*/, PcColour /*background*/) {}

void Console::write(std::string_view text) {
  writeAll(text);
}

void Console::writeLine(std::string_view text) {
  writeAll(text);
  writeAll("\r\n");
}

bool Console::canWaitForKey() const {
  return false;
}

void Console::waitForKey() {}

} // namespace tagshift::runtime
