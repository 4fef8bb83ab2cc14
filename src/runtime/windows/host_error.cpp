// How Win32 error codes read as DOS run-time errors. The codes below 90
// are DOS's own error numbers, and the table gives, for each of them and
// for the causes Windows added, the number each operation raises.
#include "runtime/host_error.h"

#include <windows.h>

namespace tagshift::runtime {

namespace {

using namespace host_error_column;

// A storage quota that the file would exceed; mingw-w64's headers lack it.
constexpr int kDiskQuotaExceeded = 1295;

// Hardware failures never ask the user; they read the same for every
// operation, and so do a lost network connection, a write-protected disk
// and another program's conflicting share mode, lock or mapped view. An
// open that fails for a cause of its own gives 53 for the source and 67 for
// the destination; a read or write that is refused gives 75, and one that
// fails otherwise 57.
constexpr HostErrorRow kRows[] = {
    {ERROR_INVALID_FUNCTION, kFileNotFound, kTooManyFiles, kAccessError, kAccessError}, // 1
    {ERROR_FILE_NOT_FOUND, kFileNotFound, kPathNotFound, kIoError, kIoError},           // 2
    {ERROR_PATH_NOT_FOUND, kPathNotFound, kPathNotFound, kIoError, kIoError},           // 3
    {ERROR_TOO_MANY_OPEN_FILES, kFileNotFound, kTooManyFiles, kIoError, kIoError},      // 4
    {ERROR_ACCESS_DENIED, kAccessError, kAccessError, kAccessError, kAccessError},      // 5
    {ERROR_INVALID_HANDLE, kFileNotFound, kTooManyFiles, kAccessError, kAccessError},   // 6
    {ERROR_INVALID_DRIVE, kNoDevice, kNoDevice, kNoDevice, kNoDevice},                  // 15
    {ERROR_WRITE_PROTECT, kDenied, kDenied, kDenied, kDenied},                          // 19
    {ERROR_BAD_UNIT, kNoDevice, kNoDevice, kNoDevice, kNoDevice},                       // 20
    {ERROR_NOT_READY, kNotReady, kNotReady, kNotReady, kNotReady},                      // 21
    {ERROR_BAD_COMMAND, kIoError, kIoError, kIoError, kIoError},                        // 22
    {ERROR_CRC, kIoError, kIoError, kIoError, kIoError},                                // 23
    {ERROR_SEEK, kIoError, kIoError, kIoError, kIoError},                               // 25
    {ERROR_NOT_DOS_DISK, kMediaError, kMediaError, kMediaError, kMediaError},           // 26
    {ERROR_SECTOR_NOT_FOUND, kIoError, kIoError, kIoError, kIoError},                   // 27
    {ERROR_WRITE_FAULT, kWriteFault, kWriteFault, kWriteFault, kWriteFault},            // 29
    {ERROR_READ_FAULT, kIoError, kIoError, kIoError, kIoError},                         // 30
    {ERROR_GEN_FAILURE, kIoError, kIoError, kIoError, kIoError},                        // 31
    {ERROR_SHARING_VIOLATION, kDenied, kDenied, kDenied, kDenied},                      // 32
    {ERROR_LOCK_VIOLATION, kDenied, kDenied, kDenied, kDenied},                         // 33
    {ERROR_WRONG_DISK, kIoError, kIoError, kIoError, kIoError},                         // 34
    {ERROR_SHARING_BUFFER_EXCEEDED, kDenied, kDenied, kDenied, kDenied},                // 36
    {ERROR_HANDLE_DISK_FULL, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},        // 39
    {ERROR_BAD_NETPATH, kPathNotFound, kPathNotFound, kIoError, kIoError},              // 53
    {ERROR_DEV_NOT_EXIST, kNoDevice, kNoDevice, kNoDevice, kNoDevice},                  // 55
    // The network failed under the operation.
    {ERROR_UNEXP_NET_ERR, kIoError, kIoError, kIoError, kIoError}, // 59
    // The share's connection was closed under the open file.
    {ERROR_NETNAME_DELETED, kIoError, kIoError, kIoError, kIoError},                       // 64
    {ERROR_NETWORK_ACCESS_DENIED, kAccessError, kAccessError, kAccessError, kAccessError}, // 65
    {ERROR_BAD_NET_NAME, kPathNotFound, kPathNotFound, kIoError, kIoError},                // 67
    // No room for a new entry in the directory.
    {ERROR_CANNOT_MAKE, kFileNotFound, kTooManyFiles, kIoError, kIoError},               // 82
    {ERROR_INVALID_PARAMETER, kFileNotFound, kTooManyFiles, kAccessError, kAccessError}, // 87
    {ERROR_DISK_FULL, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},                // 112
    // A time limit that ran out, as on a share whose server stopped
    // answering.
    {ERROR_SEM_TIMEOUT, kIoError, kIoError, kIoError, kIoError}, // 121
    // A name that the file system refuses although DOS takes it.
    {ERROR_INVALID_NAME, kFileNotFound, kTooManyFiles, kIoError, kIoError},         // 123
    {ERROR_BAD_PATHNAME, kFileNotFound, kTooManyFiles, kIoError, kIoError},         // 161
    {ERROR_FILENAME_EXCED_RANGE, kFileNotFound, kTooManyFiles, kIoError, kIoError}, // 206
    {ERROR_FILE_TOO_LARGE, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},      // 223
    // A directory on the way is a file.
    {ERROR_DIRECTORY, kPathNotFound, kPathNotFound, kIoError, kIoError}, // 267
    // A volume that no file system recognises is a disk of no known format.
    {ERROR_UNRECOGNIZED_VOLUME, kMediaError, kMediaError, kMediaError, kMediaError}, // 1005
    {ERROR_NO_MEDIA_IN_DRIVE, kNotReady, kNotReady, kNotReady, kNotReady},           // 1112
    {ERROR_IO_DEVICE, kIoError, kIoError, kIoError, kWriteFault},                    // 1117
    {ERROR_DEVICE_NOT_CONNECTED, kNoDevice, kNoDevice, kNoDevice, kNoDevice},        // 1167
    // Another program has a mapped view of the file, which cannot then be cut.
    {ERROR_USER_MAPPED_FILE, kDenied, kDenied, kDenied, kDenied}, // 1224
    // No route to the share's server.
    {ERROR_NETWORK_UNREACHABLE, kIoError, kIoError, kIoError, kIoError},                // 1231
    {kDiskQuotaExceeded, kFileNotFound, kTooManyFiles, kIoError, kDiskFull},            // 1295
    {ERROR_PRIVILEGE_NOT_HELD, kAccessError, kAccessError, kAccessError, kAccessError}, // 1314
    // The file system found its own structures damaged: a media failure.
    {ERROR_FILE_CORRUPT, kMediaError, kMediaError, kMediaError, kMediaError},       // 1392
    {ERROR_DISK_CORRUPT, kMediaError, kMediaError, kMediaError, kMediaError},       // 1393
    {ERROR_UNRECOGNIZED_MEDIA, kMediaError, kMediaError, kMediaError, kMediaError}, // 1785
    // The network connection that the file was reached by is gone.
    {ERROR_NOT_CONNECTED, kIoError, kIoError, kIoError, kIoError}, // 2250
};

constexpr HostErrorRow kAnyOtherCause = {0, kFileNotFound, kTooManyFiles, kIoError, kIoError};

} // namespace

void raiseHostError(FileOperation operation, int hostError, ErrorSite site) {
  raiseRunTimeError(hostErrorNumber(kRows, kAnyOtherCause, operation, hostError), site, hostError);
}

} // namespace tagshift::runtime
