// tagshift: converts the control codes of BBS display files into macros.
#include "frontend/program.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/host_paths.h"
#include "runtime/report.h"
#include "runtime/session.h"

#include <span>

int main(int argc, char **argv) {
  using tagshift::frontend::ExitStatus;
  const std::span<const char *const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const tagshift::runtime::Session session;
  tagshift::runtime::Console console;
  const auto status =
      tagshift::frontend::runProgram(console, tagshift::runtime::hostCommandTail(arguments));
  // A console of the program's own (started from Explorer) closes with
  // it: its last screen waits for a key, as the run-time error report
  // has waited already where keyboard and screen are the console.
  if (status != ExitStatus::RunTimeError && tagshift::runtime::consoleIsOwn()) {
    tagshift::runtime::waitForKeyAfterPrompt(console);
  }
  return static_cast<int>(status);
}
