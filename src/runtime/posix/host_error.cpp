#include "runtime/host_error.h"

#include <cerrno>

namespace tagshift::runtime {

namespace {

// Causes that DOS reports the same way whatever the operation: the
// hardware failures of its critical-error handler and a write-protected disk.
bool deviceError(int errnoValue, ErrorNumber &number) {
  switch (errnoValue) {
  case ENOMEDIUM:
    number = ErrorNumber::DiskNotReady;
    return true;
  case EMEDIUMTYPE:
    number = ErrorNumber::DiskMediaError;
    return true;
  case ENXIO:
  case ENODEV:
    number = ErrorNumber::DeviceUnavailable;
    return true;
  case EROFS:
  case EWOULDBLOCK:
    number = ErrorNumber::PermissionDenied;
    return true;
  default:
    return false;
  }
}

bool accessDenied(int errnoValue) {
  return errnoValue == EACCES || errnoValue == EPERM || errnoValue == EISDIR;
}

bool outOfHandles(int errnoValue) {
  return errnoValue == EMFILE || errnoValue == ENFILE;
}

bool outOfRoom(int errnoValue) {
  return errnoValue == ENOSPC || errnoValue == EDQUOT || errnoValue == EFBIG;
}

ErrorNumber openSourceError(int errnoValue) {
  if (errnoValue == ENOENT || outOfHandles(errnoValue)) {
    return ErrorNumber::FileNotFound;
  }
  if (errnoValue == ENOTDIR) {
    return ErrorNumber::PathNotFound;
  }
  if (accessDenied(errnoValue)) {
    return ErrorNumber::PathFileAccessError;
  }
  if (errnoValue == EIO) {
    return ErrorNumber::DeviceIoError;
  }
  return ErrorNumber::FileNotFound;
}

ErrorNumber openDestinationError(int errnoValue) {
  if (errnoValue == ENOENT || errnoValue == ENOTDIR) {
    return ErrorNumber::PathNotFound;
  }
  if (accessDenied(errnoValue) || errnoValue == ETXTBSY) {
    return ErrorNumber::PathFileAccessError;
  }
  if (errnoValue == EIO) {
    return ErrorNumber::DeviceIoError;
  }
  return ErrorNumber::TooManyFiles;
}

ErrorNumber transferError(FileOperation operation, int errnoValue) {
  const bool writing = operation != FileOperation::Read;
  if (writing && outOfRoom(errnoValue)) {
    return ErrorNumber::DiskFull;
  }
  if (writing && errnoValue == EIO) {
    return ErrorNumber::DeviceFault;
  }
  if (accessDenied(errnoValue) || errnoValue == EBADF || errnoValue == EINVAL) {
    return ErrorNumber::PathFileAccessError;
  }
  return ErrorNumber::DeviceIoError;
}

// The run-time error that a failing operation with this errno raises.
ErrorNumber errorNumberFor(FileOperation operation, int errnoValue) {
  ErrorNumber number{};
  if (deviceError(errnoValue, number)) {
    return number;
  }
  switch (operation) {
  case FileOperation::OpenSource:
    return openSourceError(errnoValue);
  case FileOperation::OpenDestination:
    return openDestinationError(errnoValue);
  case FileOperation::Read:
  case FileOperation::Write:
  case FileOperation::Close:
    return transferError(operation, errnoValue);
  }
  return ErrorNumber::DeviceIoError;
}

} // namespace

void raiseHostError(FileOperation operation, int hostError, ErrorSite site) {
  raiseRunTimeError(errorNumberFor(operation, hostError), site);
}

} // namespace tagshift::runtime
