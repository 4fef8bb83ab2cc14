// How the host's failure causes read as DOS run-time errors: one table per
// host (posix/, windows/).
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
// this host error code: an errno on POSIX, a Win32 error code on Windows.
[[noreturn]] void raiseHostError(FileOperation operation, int hostError, ErrorSite site);

} // namespace tagshift::runtime
