#include "runtime/command_tail.h"

namespace tagshift::runtime {

std::string hostCommandTail(std::span<const char *const> arguments) {
  return commandTailFromArguments(arguments);
}

} // namespace tagshift::runtime
