// How errno values read as DOS run-time errors.
#include "runtime/host_error.h"

#include "runtime/posix/file_lock.h"

#include <cerrno>

namespace tagshift::runtime {

namespace {

using namespace host_error_column;

// Hardware failures never ask the user; they read the same for every
// operation, and so do a read-only file system and another program's lock.
// An open that fails for a cause of its own gives 53 for the source and 67
// for the destination; a read or write that is refused gives 75, and one
// that fails otherwise 57.
constexpr HostErrorRow kRows[] = {
    {ENOMEDIUM, kNotReady, kNotReady, kNotReady, kNotReady},
    {EMEDIUMTYPE, kMediaError, kMediaError, kMediaError, kMediaError},
    {ENXIO, kNoDevice, kNoDevice, kNoDevice, kNoDevice},
    {ENODEV, kNoDevice, kNoDevice, kNoDevice, kNoDevice},
    {EROFS, kDenied, kDenied, kDenied, kDenied},
    // A lock that another program holds.
    {EWOULDBLOCK, kDenied, kDenied, kDenied, kDenied},
    // A write fault shows itself when the data are handed over.
    {EIO, kIoError, kIoError, kIoError, kWriteFault},
    {ENOENT, kFileNotFound, kPathNotFound, kIoError, kIoError},
    // A directory on the way is a file.
    {ENOTDIR, kPathNotFound, kPathNotFound, kIoError, kIoError},
    {EACCES, kAccessError, kAccessError, kAccessError, kAccessError},
    {EPERM, kAccessError, kAccessError, kAccessError, kAccessError},
    {EISDIR, kAccessError, kAccessError, kAccessError, kAccessError},
    // A program that runs from the destination.
    {ETXTBSY, kFileNotFound, kAccessError, kIoError, kIoError},
    {EMFILE, kFileNotFound, kTooManyFiles, kIoError, kIoError},
    {ENFILE, kFileNotFound, kTooManyFiles, kIoError, kIoError},
    // No room: only a write meets a full disk as such.
    {ENOSPC, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},
    {EDQUOT, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},
    {EFBIG, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},
    // A handle that does not allow the transfer.
    {EBADF, kFileNotFound, kTooManyFiles, kAccessError, kAccessError},
    {EINVAL, kFileNotFound, kTooManyFiles, kAccessError, kAccessError},
};

constexpr HostErrorRow kAnyOtherCause = {0, kFileNotFound, kTooManyFiles, kIoError, kIoError};

} // namespace

void raiseHostError(FileOperation operation, int hostError, ErrorSite site) {
  raiseRunTimeError(hostErrorNumber(kRows, kAnyOtherCause, operation, hostError), site, hostError);
}

void posix::raiseLockConflict(FileOperation operation, ErrorSite site) {
  raiseRunTimeError(hostErrorNumber(kRows, kAnyOtherCause, operation, EWOULDBLOCK), site);
}

} // namespace tagshift::runtime
