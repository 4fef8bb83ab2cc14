// How the host's failure causes read as DOS run-time errors.
#pragma once

#include "runtime/run_time_error.h"

namespace tagshift::runtime {

enum class FileOperation : std::uint8_t {
  OpenSource,
  OpenDestination,
  Read,
  Write,
  Close,
};

// The run-time error that a failing operation with this errno raises.
ErrorNumber errorNumberFor(FileOperation operation, int errnoValue);

// Raises the run-time error for a failed operation.
[[noreturn]] void raiseHostError(FileOperation operation, int errnoValue, ErrorSite site);

} // namespace tagshift::runtime
