#include "runtime/command_tail.h"

#include "runtime/cp437.h"

#include <utility>

namespace tagshift::runtime {

namespace {

std::string cutToTailLength(std::string tail) {
  if (tail.size() > kMaxCommandTailLength) {
    tail.resize(kMaxCommandTailLength);
  }
  return tail;
}

// How many units of the command line the program's name takes: up to the
// first blank or tab outside double quotes.
std::size_t programNameLength(std::u16string_view commandLine) {
  bool quoted = false;
  std::size_t length = 0;
  for (; length < commandLine.size(); ++length) {
    const char16_t unit = commandLine[length];
    if (unit == u'"') {
      quoted = !quoted;
    } else if (!quoted && (unit == u' ' || unit == u'\t')) {
      break;
    }
  }
  return length;
}

} // namespace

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
  return cutToTailLength(std::move(tail));
}

std::string commandTailFromCommandLine(std::u16string_view commandLine) {
  std::string tail;
  utf16ToCp437(commandLine.substr(programNameLength(commandLine)), kUnmappableCharacter, tail);
  return cutToTailLength(std::move(tail));
}

} // namespace tagshift::runtime
