// The file services on POSIX: DOS's sharing modes as flock locks, its
// read-only attribute as a mode that grants write permission to nobody.
#include "runtime/host_file.h"

#include "runtime/host_error.h"
#include "runtime/posix/file_lock.h"
#include "runtime/posix/host_path.h"
#include "runtime/posix/retry_on_interrupt.h"
#include "runtime/run_time_error.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

int descriptorOf(const HostFile &file) {
  return static_cast<int>(file.get());
}

FileIdentity identityOf(const struct stat &status) {
  return identityOfInode(static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino));
}

struct stat statusOf(int fd, FileOperation operation, ErrorSite site) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    raiseHostError(operation, errno, site);
  }
  return status;
}

// The descriptor, or -1 with errno set.
int openFile(const std::string &path, int flags) {
  return posix::retryOnInterrupt(
      [&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

int openOrRaise(const std::string &path, int flags, FileOperation operation, ErrorSite site) {
  const int fd = openFile(path, flags);
  if (fd < 0) {
    raiseHostError(operation, errno, site);
  }
  return fd;
}

// An existing file is opened as it is, and only a missing one is created,
// so that a file found write-protected is told from one this run made
// (which the umask may leave without write permission).
HostFile openOrCreate(const std::string &path, bool &existed) {
  const int fd = openFile(path, O_WRONLY);
  existed = fd >= 0;
  if (existed) {
    return HostFile(fd);
  }
  if (errno != ENOENT) {
    raiseHostError(FileOperation::OpenDestination, errno, ErrorSite::OpenDestination);
  }
  return HostFile(openOrRaise(path, O_WRONLY | O_CREAT, FileOperation::OpenDestination,
                              ErrorSite::OpenDestination));
}

// Standard output redirected into the source or the destination would take
// the screen's texts into the converted lines.
bool isStandardOutput(const FileIdentity &identity) {
  struct stat status {};
  return fstat(STDOUT_FILENO, &status) == 0 && isSameFile(identityOf(status), identity);
}

// A mode that grants write permission to nobody is the read-only attribute
// of DOS, which refuses the file to every writer; the superuser, whom the
// permissions do not stop, must not replace it either.
bool writeProtected(const struct stat &status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The end of a regular file below the position read to: the file was cut
// while it was read. Pipes and devices have no size to compare.
void refuseEndBelowReadPosition(int fd) {
  const struct stat status = statusOf(fd, FileOperation::Read, ErrorSite::ReadSource);
  if (!S_ISREG(status.st_mode)) {
    return;
  }
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) {
    raiseHostError(FileOperation::Read, errno, ErrorSite::ReadSource);
  }
  refuseEndOfCutFile(static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::uint64_t>(position));
}

} // namespace

void posix::lockWithoutWaiting(int fd, int mode, FileOperation operation, ErrorSite site) {
  const int result = retryOnInterrupt([&] { return flock(fd, mode | LOCK_NB); });
  if (result != 0 && errno == EWOULDBLOCK) {
    raiseLockConflict(operation, site);
  }
}

int HostFile::close() {
  if (!isOpen()) {
    return 0;
  }
  // On Linux the descriptor is gone even when close reports EINTR.
  const int result = ::close(static_cast<int>(release()));
  return result == 0 || errno == EINTR ? 0 : errno;
}

HostFile openSourceFile(std::string_view dosName, FileIdentity &identity) {
  const std::string path = posix::hostPathOf(dosName);
  HostFile file(openOrRaise(path, O_RDONLY, FileOperation::OpenSource, ErrorSite::OpenSource));
  const int fd = descriptorOf(file);
  const struct stat status = statusOf(fd, FileOperation::OpenSource, ErrorSite::OpenSource);
  if (S_ISDIR(status.st_mode)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  identity = identityOf(status);
  if (isStandardOutput(identity)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  posix::lockWithoutWaiting(fd, LOCK_SH, FileOperation::OpenSource, ErrorSite::OpenSource);
  return file;
}

HostFile openDestinationFile(std::string_view dosName, FileIdentity source) {
  const std::string path = posix::hostPathOf(dosName);
  // Not cut on opening: the file may be the source under another name,
  // standard output, write-protected or locked by another process, and must
  // then stay as it is.
  bool existed = false;
  HostFile file = openOrCreate(path, existed);
  const int fd = descriptorOf(file);
  const struct stat status =
      statusOf(fd, FileOperation::OpenDestination, ErrorSite::OpenDestination);
  const FileIdentity identity = identityOf(status);
  if (isSameFile(identity, source) || isStandardOutput(identity) ||
      (existed && writeProtected(status))) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenDestination);
  }
  posix::lockWithoutWaiting(fd, LOCK_EX, FileOperation::OpenDestination,
                            ErrorSite::OpenDestination);
  if (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) {
    raiseHostError(FileOperation::Write, errno, ErrorSite::OpenDestination);
  }
  return file;
}

std::size_t readFileBlock(const HostFile &file, char *buffer, std::size_t capacity) {
  const int fd = descriptorOf(file);
  const ssize_t count = posix::retryOnInterrupt([&] { return ::read(fd, buffer, capacity); });
  if (count < 0) {
    raiseHostError(FileOperation::Read, errno, ErrorSite::ReadSource);
  }
  if (count == 0) {
    refuseEndBelowReadPosition(fd);
  }
  return static_cast<std::size_t>(count);
}

BlockWrite writeFileBlock(const HostFile &file, const char *bytes, std::size_t count) {
  const ssize_t written =
      posix::retryOnInterrupt([&] { return ::write(descriptorOf(file), bytes, count); });
  if (written < 0) {
    return {0, errno};
  }
  return {static_cast<std::size_t>(written), 0};
}

} // namespace tagshift::runtime
