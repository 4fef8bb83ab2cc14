#include "runtime/command_tail.h"

#include "runtime/cp437.h"

namespace tagshift::runtime {

std::string commandTailFromArguments(std::span<const char *const> arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      joined += ' ';
    }
    joined += arguments[i];
  }
  std::string tail;
  utf8ToCp437(joined, kUnmappableCharacter, tail);
  if (tail.size() > kMaxCommandTailLength) {
    tail.resize(kMaxCommandTailLength);
  }
  return tail;
}

} // namespace tagshift::runtime
