// tagshift-batch from start to stop: the files chosen, each converted into
// a temporary file that takes its name only when complete, one report line
// per file, the count, the exit status.
#pragma once

#include "runtime/host_paths.h"

#include <span>

namespace tagshift::frontend {

enum class BatchStatus : int {
  AllConverted = 0, // or the help, or the version
  SomeNotConverted = 1,
  UsageError = 2,
};

BatchStatus runBatchProgram(std::span<const runtime::HostPath> arguments);

} // namespace tagshift::frontend
