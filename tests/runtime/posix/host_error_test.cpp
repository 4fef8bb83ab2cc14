#include "../host_error_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tagshift::runtime {
namespace {

using Op = FileOperation;

// The causes a file system gives, by the operation that meets them.
constexpr HostErrorCase kCases[] = {
    // Hardware and sharing failures read the same for every operation.
    {Op::OpenSource, ENOMEDIUM, 71},
    {Op::OpenDestination, EMEDIUMTYPE, 72},
    {Op::Read, ENXIO, 68},
    {Op::Write, ENODEV, 68},
    {Op::Close, EROFS, 70},
    {Op::OpenDestination, EROFS, 70},
    {Op::OpenSource, EWOULDBLOCK, 70},
    // Opening the source.
    {Op::OpenSource, ENOENT, 53},
    {Op::OpenSource, EMFILE, 53},
    {Op::OpenSource, ENFILE, 53},
    {Op::OpenSource, ENOTDIR, 76},
    {Op::OpenSource, EACCES, 75},
    {Op::OpenSource, EPERM, 75},
    {Op::OpenSource, EISDIR, 75},
    {Op::OpenSource, EIO, 57},
    {Op::OpenSource, ELOOP, 53},
    // Opening the destination.
    {Op::OpenDestination, ENOENT, 76},
    {Op::OpenDestination, ENOTDIR, 76},
    {Op::OpenDestination, EACCES, 75},
    {Op::OpenDestination, EPERM, 75},
    {Op::OpenDestination, EISDIR, 75},
    {Op::OpenDestination, ETXTBSY, 75},
    {Op::OpenDestination, EIO, 57},
    {Op::OpenDestination, EMFILE, 67},
    {Op::OpenDestination, ENFILE, 67},
    {Op::OpenDestination, ENOSPC, 67},
    {Op::OpenDestination, EDQUOT, 67},
    {Op::OpenDestination, ELOOP, 67},
    // Reading: a full disk is no cause of a read.
    {Op::Read, EACCES, 75},
    {Op::Read, EBADF, 75},
    {Op::Read, EINVAL, 75},
    {Op::Read, EIO, 57},
    {Op::Read, ENOSPC, 57},
    {Op::Read, EFAULT, 57},
    // Writing and closing the destination.
    {Op::Write, ENOSPC, 61},
    {Op::Write, EDQUOT, 61},
    {Op::Write, EFBIG, 61},
    {Op::Write, EIO, 25},
    {Op::Write, EACCES, 75},
    {Op::Write, EPERM, 75},
    {Op::Write, EBADF, 75},
    {Op::Write, EINVAL, 75},
    {Op::Write, EPIPE, 57},
    {Op::Close, ENOSPC, 61},
    {Op::Close, EDQUOT, 61},
    {Op::Close, EIO, 25},
    {Op::Close, EBADF, 75},
    {Op::Close, EINTR, 57},
};

std::string errnoName(int cause) {
  return strerrorname_np(cause);
}

TEST(HostError, EachCauseRaisesItsRunTimeErrorAtTheSiteGiven) {
  expectEachCauseRaisesItsNumber(kCases, errnoName);
}

} // namespace
} // namespace tagshift::runtime
