#include "runtime/report.h"

namespace tagshift::runtime {

void reportRunTimeError(Console &console, const RunTimeError &error) {
  console.writeLine();
  console.writeLine(reportLine(error));
  if (!console.canWaitForKey()) {
    return;
  }
  console.writeLine();
  console.write(kPressAnyKey);
  console.waitForKey();
  console.writeLine();
}

} // namespace tagshift::runtime
