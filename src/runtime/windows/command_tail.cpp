#include "runtime/command_tail.h"

#include <windows.h>

namespace tagshift::runtime {

// The arguments are the C library's reading of the command line, with its
// quote rules applied and in the ANSI code page; DOS handed the program the
// line as typed.
std::string hostCommandTail(std::span<const char *const> /*arguments*/) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const auto *commandLine = reinterpret_cast<const char16_t *>(GetCommandLineW());
  return commandTailFromCommandLine(commandLine);
}

} // namespace tagshift::runtime
