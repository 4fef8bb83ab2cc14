#include "runtime/report.h"

namespace tagshift::runtime {

namespace {

// "Press any key to continue", in code page 437 (\x81 is u-umlaut).
constexpr std::string_view kPressAnyKey = "Beliebige Taste zum Fortsetzen dr\x81"
                                          "cken";

} // namespace

void reportRunTimeError(Console &console, const RunTimeError &error) {
  console.writeLine();
  console.writeLine(reportLine(error));
  waitForKeyAfterPrompt(console);
}

bool waitForKeyAfterPrompt(Console &console) {
  if (!console.canWaitForKey()) {
    return false;
  }
  console.writeLine();
  console.write(kPressAnyKey);
  console.waitForKey();
  console.writeLine();
  return true;
}

} // namespace tagshift::runtime
