// tagshift-batch: converts the display files of whole folders at once.
#include "frontend/batch_program.h"
#include "runtime/console.h"
#include "runtime/host_paths.h"

#include <span>

int main(int argc, char **argv) {
  const std::span<const char *const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  const tagshift::runtime::TemporaryFileSession session;
  const auto status =
      tagshift::frontend::runBatchProgram(tagshift::runtime::hostArguments(arguments));
  // Started from Explorer, the console is the program's own and closes with
  // it: the report waits to be read.
  tagshift::runtime::waitForKeyBeforeClosing("Press any key to close this window.");
  return static_cast<int>(status);
}
