// Placeholder until Windows' drives are taken as they are: names are
// passed to Windows relative to its current directory.
#include "runtime/dos_name.h"

#include "runtime/cp437.h"

namespace tagshift::runtime {

bool hostHasDrive(char letter) {
  return letter == 'C' || letter == 'Z';
}

std::string resolveDosName(std::string_view name) {
  const DosPath path = parseDosName(name);
  std::string host;
  if (path.drive != '\0') {
    host += path.drive;
    host += ':';
  }
  if (path.absolute) {
    host += '\\';
  }
  for (std::size_t step = 0; step < path.parentSteps; ++step) {
    host += "..\\";
  }
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i > 0) {
      host += '\\';
    }
    host += cp437ToUtf8(path.components[i]);
  }
  return host;
}

} // namespace tagshift::runtime
