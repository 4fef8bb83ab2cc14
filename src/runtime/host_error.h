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

// Raises the run-time error that DOS reports for the operation failing with
// this errno.
[[noreturn]] void raiseHostError(FileOperation operation, int errnoValue, ErrorSite site);

} // namespace tagshift::runtime
