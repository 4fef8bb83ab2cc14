#include "../host_error_cases.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tagshift::runtime {
namespace {

using Op = FileOperation;

constexpr int kDiskQuotaExceeded = 1295; // a storage quota, not in mingw-w64's headers

// The causes Windows gives, by the operation that meets them.
constexpr HostErrorCase kCases[] = {
    // Hardware failures, a write-protected disk and another program's share
    // mode or lock read the same for every operation.
    {Op::OpenSource, ERROR_NOT_READY, 71},
    {Op::Write, ERROR_NO_MEDIA_IN_DRIVE, 71},
    {Op::OpenDestination, ERROR_NOT_DOS_DISK, 72},
    {Op::Read, ERROR_UNRECOGNIZED_MEDIA, 72},
    {Op::OpenSource, ERROR_INVALID_DRIVE, 68},
    {Op::Read, ERROR_BAD_UNIT, 68},
    {Op::Close, ERROR_DEV_NOT_EXIST, 68},
    {Op::OpenDestination, ERROR_WRITE_PROTECT, 70},
    {Op::Write, ERROR_WRITE_PROTECT, 70},
    {Op::OpenSource, ERROR_SHARING_VIOLATION, 70},
    {Op::OpenDestination, ERROR_SHARING_VIOLATION, 70},
    {Op::Read, ERROR_LOCK_VIOLATION, 70},
    {Op::Write, ERROR_LOCK_VIOLATION, 70},
    {Op::OpenSource, ERROR_WRITE_FAULT, 25},
    {Op::Write, ERROR_WRITE_FAULT, 25},
    {Op::OpenSource, ERROR_READ_FAULT, 57},
    {Op::Read, ERROR_READ_FAULT, 57},
    {Op::OpenDestination, ERROR_GEN_FAILURE, 57},
    {Op::Read, ERROR_CRC, 57},
    {Op::Write, ERROR_SECTOR_NOT_FOUND, 57},
    // A volume that no file system recognises and damage that the file
    // system finds in its own structures are media failures; another
    // program's mapped view of the destination, met when it is cut, is a
    // conflict like its share mode.
    {Op::OpenSource, ERROR_UNRECOGNIZED_VOLUME, 72},
    {Op::OpenDestination, ERROR_UNRECOGNIZED_VOLUME, 72},
    {Op::Read, ERROR_FILE_CORRUPT, 72},
    {Op::OpenSource, ERROR_FILE_CORRUPT, 72},
    {Op::Write, ERROR_DISK_CORRUPT, 72},
    {Op::OpenDestination, ERROR_DISK_CORRUPT, 72},
    {Op::Write, ERROR_USER_MAPPED_FILE, 70},
    {Op::OpenDestination, ERROR_USER_MAPPED_FILE, 70},
    // A network that drops under an open, a read or a write fails the
    // operation as a hardware failure does, never as a missing file.
    {Op::OpenSource, ERROR_NETNAME_DELETED, 57},
    {Op::OpenDestination, ERROR_NETNAME_DELETED, 57},
    {Op::Read, ERROR_NETNAME_DELETED, 57},
    {Op::OpenSource, ERROR_UNEXP_NET_ERR, 57},
    {Op::Write, ERROR_UNEXP_NET_ERR, 57},
    {Op::OpenSource, ERROR_SEM_TIMEOUT, 57},
    {Op::OpenDestination, ERROR_SEM_TIMEOUT, 57},
    {Op::OpenSource, ERROR_NETWORK_UNREACHABLE, 57},
    {Op::Close, ERROR_NETWORK_UNREACHABLE, 57},
    {Op::OpenDestination, ERROR_NOT_CONNECTED, 57},
    {Op::Read, ERROR_NOT_CONNECTED, 57},
    // Opening the source: what is not a missing directory, a refusal or a
    // hardware failure is a file not found.
    {Op::OpenSource, ERROR_FILE_NOT_FOUND, 53},
    {Op::OpenSource, ERROR_PATH_NOT_FOUND, 76},
    {Op::OpenSource, ERROR_DIRECTORY, 76},
    {Op::OpenSource, ERROR_BAD_NETPATH, 76},
    {Op::OpenSource, ERROR_ACCESS_DENIED, 75},
    {Op::OpenSource, ERROR_PRIVILEGE_NOT_HELD, 75},
    {Op::OpenSource, ERROR_TOO_MANY_OPEN_FILES, 53},
    {Op::OpenSource, ERROR_INVALID_NAME, 53},
    {Op::OpenSource, ERROR_BAD_PATHNAME, 53},
    {Op::OpenSource, ERROR_FILENAME_EXCED_RANGE, 53},
    {Op::OpenSource, ERROR_NOT_ENOUGH_MEMORY, 53},
    {Op::OpenSource, ERROR_IO_DEVICE, 57},
    // Opening the destination: what is not a missing directory, a refusal
    // or a hardware failure is a file that cannot be made.
    {Op::OpenDestination, ERROR_PATH_NOT_FOUND, 76},
    {Op::OpenDestination, ERROR_FILE_NOT_FOUND, 76},
    {Op::OpenDestination, ERROR_DIRECTORY, 76},
    {Op::OpenDestination, ERROR_BAD_NET_NAME, 76},
    {Op::OpenDestination, ERROR_ACCESS_DENIED, 75},
    {Op::OpenDestination, ERROR_NETWORK_ACCESS_DENIED, 75},
    {Op::OpenDestination, ERROR_CANNOT_MAKE, 67},
    {Op::OpenDestination, ERROR_DISK_FULL, 67},
    {Op::OpenDestination, ERROR_HANDLE_DISK_FULL, 67},
    {Op::OpenDestination, kDiskQuotaExceeded, 67},
    {Op::OpenDestination, ERROR_TOO_MANY_OPEN_FILES, 67},
    {Op::OpenDestination, ERROR_INVALID_NAME, 67},
    {Op::OpenDestination, ERROR_FILENAME_EXCED_RANGE, 67},
    {Op::OpenDestination, ERROR_FILE_EXISTS, 67},
    {Op::OpenDestination, ERROR_IO_DEVICE, 57},
    // Reading: refused is 75, failed otherwise 57; a full disk is no cause
    // of a read.
    {Op::Read, ERROR_ACCESS_DENIED, 75},
    {Op::Read, ERROR_INVALID_HANDLE, 75},
    {Op::Read, ERROR_INVALID_PARAMETER, 75},
    {Op::Read, ERROR_INVALID_FUNCTION, 75},
    {Op::Read, ERROR_IO_DEVICE, 57},
    {Op::Read, ERROR_DISK_FULL, 57},
    {Op::Read, ERROR_NOACCESS, 57},
    {Op::Read, ERROR_FILE_NOT_FOUND, 57},
    // Writing and closing the destination.
    {Op::Write, ERROR_DISK_FULL, 61},
    {Op::Write, ERROR_HANDLE_DISK_FULL, 61},
    {Op::Write, kDiskQuotaExceeded, 61},
    {Op::Write, ERROR_FILE_TOO_LARGE, 61},
    {Op::Write, ERROR_IO_DEVICE, 25},
    {Op::Write, ERROR_ACCESS_DENIED, 75},
    {Op::Write, ERROR_INVALID_HANDLE, 75},
    {Op::Write, ERROR_INVALID_PARAMETER, 75},
    {Op::Write, ERROR_BROKEN_PIPE, 57},
    {Op::Close, ERROR_DISK_FULL, 61},
    {Op::Close, ERROR_IO_DEVICE, 25},
    {Op::Close, ERROR_INVALID_HANDLE, 75},
    {Op::Close, ERROR_OPERATION_ABORTED, 57},
};

std::string win32ErrorName(int cause) {
  return "Win32 error " + std::to_string(cause);
}

TEST(HostError, EachCauseRaisesItsRunTimeErrorAtTheSiteGiven) {
  expectEachCauseRaisesItsNumber(kCases, win32ErrorName);
}

} // namespace
} // namespace tagshift::runtime
