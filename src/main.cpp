// tagshift: converts the control codes of BBS display files into macros.
#include "frontend/program.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/session.h"

#include <span>

int main(int argc, char **argv) {
  const std::span<const char *const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const tagshift::runtime::Session session;
  tagshift::runtime::Console console;
  const auto status =
      tagshift::frontend::runProgram(console, tagshift::runtime::hostCommandTail(arguments));
  return static_cast<int>(status);
}
