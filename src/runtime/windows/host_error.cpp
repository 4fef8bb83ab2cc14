// Placeholder until the Win32 error table is written.
#include "runtime/host_error.h"

#include <windows.h>

namespace tagshift::runtime {

void raiseHostError(FileOperation operation, int hostError, ErrorSite site) {
  if (hostError == ERROR_SHARING_VIOLATION || hostError == ERROR_LOCK_VIOLATION) {
    raiseRunTimeError(ErrorNumber::PermissionDenied, site);
  }
  if (hostError == ERROR_PATH_NOT_FOUND) {
    raiseRunTimeError(ErrorNumber::PathNotFound, site);
  }
  if (hostError == ERROR_ACCESS_DENIED) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, site);
  }
  raiseRunTimeError(operation == FileOperation::OpenDestination ? ErrorNumber::TooManyFiles
                                                                : ErrorNumber::FileNotFound,
                    site);
}

} // namespace tagshift::runtime
