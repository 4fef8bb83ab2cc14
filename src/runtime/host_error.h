// How the host's failure causes read as DOS run-time errors: one table per
// host (posix/, windows/), each row a cause and the number it raises for
// each operation.
#pragma once

#include "runtime/run_time_error.h"

#include <span>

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

// One cause of a host's table and what each operation raises for it.
struct HostErrorRow {
  int cause;
  ErrorNumber openSource;
  ErrorNumber openDestination;
  ErrorNumber read;
  // Closing the destination hands over what the system still holds of it,
  // so it fails as a write does.
  ErrorNumber writeOrClose;
};

// The run-time errors under names short enough for a table's columns.
namespace host_error_column {
inline constexpr ErrorNumber kWriteFault = ErrorNumber::DeviceFault;
inline constexpr ErrorNumber kFileNotFound = ErrorNumber::FileNotFound;
inline constexpr ErrorNumber kIoError = ErrorNumber::DeviceIoError;
inline constexpr ErrorNumber kDiskFull = ErrorNumber::DiskFull;
inline constexpr ErrorNumber kTooManyFiles = ErrorNumber::TooManyFiles;
inline constexpr ErrorNumber kNoDevice = ErrorNumber::DeviceUnavailable;
inline constexpr ErrorNumber kDenied = ErrorNumber::PermissionDenied;
inline constexpr ErrorNumber kNotReady = ErrorNumber::DiskNotReady;
inline constexpr ErrorNumber kMediaError = ErrorNumber::DiskMediaError;
inline constexpr ErrorNumber kAccessError = ErrorNumber::PathFileAccessError;
inline constexpr ErrorNumber kPathNotFound = ErrorNumber::PathNotFound;
} // namespace host_error_column

// The number that `operation` raises for `cause` by a host's table, the
// row `anyOtherCause` for a cause the table lacks.
ErrorNumber hostErrorNumber(std::span<const HostErrorRow> table, const HostErrorRow &anyOtherCause,
                            FileOperation operation, int cause);

} // namespace tagshift::runtime
