#include "runtime/text_file.h"

#include "runtime/byte_scan.h"
#include "runtime/dos_name.h"
#include "runtime/host_error.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A'; // Ctrl-Z
constexpr char kNul = '\0';

// The next byte that stops a run of ordinary line bytes.
const char *findSpecial(const char *begin, const char *end) {
  return findFirstOf<kCarriageReturn, kNul, kEndOfText>(begin, end);
}

FileIdentity identityOf(const struct stat &status) {
  return {status.st_dev, status.st_ino};
}

struct stat statusOf(int fd, FileOperation operation, ErrorSite site) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    raiseHostError(operation, errno, site);
  }
  return status;
}

// Another process's conflicting lock is a sharing violation. A file system
// without locks is no violation.
void lockOrRaise(int fd, int mode, ErrorSite site) {
  int result = 0;
  do {
    result = flock(fd, mode | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0 && errno == EWOULDBLOCK) {
    raiseRunTimeError(ErrorNumber::PermissionDenied, site);
  }
}

// The descriptor, or -1 with errno set.
int openFile(const std::string &path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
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
FileDescriptor openOrCreate(const std::string &path, bool &existed) {
  const int fd = openFile(path, O_WRONLY);
  existed = fd >= 0;
  if (existed) {
    return FileDescriptor(fd);
  }
  if (errno != ENOENT) {
    raiseHostError(FileOperation::OpenDestination, errno, ErrorSite::OpenDestination);
  }
  return FileDescriptor(openOrRaise(path, O_WRONLY | O_CREAT, FileOperation::OpenDestination,
                                    ErrorSite::OpenDestination));
}

// A mode that grants write permission to nobody is the read-only attribute
// of DOS, which refuses the file to every writer; the superuser, whom the
// permissions do not stop, must not replace it either.
bool writeProtected(const struct stat &status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// ---- LineReader

bool LineReader::refill() {
  if (physicalEnd_) {
    return false;
  }
  position_ = 0;
  length_ = source_.readBlock(buffer_.data(), buffer_.size());
  physicalEnd_ = length_ == 0;
  return !physicalEnd_;
}

bool LineReader::atEnd() {
  if (textEnded_) {
    return true;
  }
  const bool nothingLeft = position_ == length_ && !refill();
  textEnded_ = nothingLeft || buffer_[position_] == kEndOfText;
  return textEnded_;
}

void LineReader::appendToLine(std::string &line, const char *bytes, std::size_t count) {
  // A line as long as the longest string no longer fits with its line end.
  if (line.size() + count >= kMaxTextLength) {
    raiseRunTimeError(ErrorNumber::IllegalFunctionCall, ErrorSite::ReadLine);
  }
  line.append(bytes, count);
}

void LineReader::takeLineFeedAfterReturn() {
  if (position_ == length_ && !refill()) {
    return;
  }
  if (buffer_[position_] == kLineFeed) {
    ++position_;
  }
}

void LineReader::readLine(std::string &line) {
  if (atEnd()) {
    raiseRunTimeError(ErrorNumber::InputPastEnd, ErrorSite::ReadLine);
  }
  line.clear();
  bool afterLineFeed = false;
  for (;;) {
    if (position_ == length_ && !refill()) {
      return;
    }
    const char *run = buffer_.data() + position_;
    const char *stop = findSpecial(run, buffer_.data() + length_);
    if (stop != run) {
      appendToLine(line, run, static_cast<std::size_t>(stop - run));
      afterLineFeed = stop[-1] == kLineFeed;
    }
    position_ = static_cast<std::size_t>(stop - buffer_.data());
    if (position_ == length_) {
      continue;
    }
    const char byte = *stop;
    if (byte == kEndOfText) {
      textEnded_ = true;
      return;
    }
    ++position_;
    if (byte == kNul) {
      afterLineFeed = false;
      continue;
    }
    // A CR: ordinary right after an LF, else the end of the line.
    if (afterLineFeed) {
      appendToLine(line, stop, 1);
      afterLineFeed = false;
      continue;
    }
    takeLineFeedAfterReturn();
    return;
  }
}

// ---- FileDescriptor

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  close();
}

int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) {
    return 0;
  }
  // On Linux the descriptor is gone even when close reports EINTR.
  const int result = ::close(release());
  return result == 0 || errno == EINTR ? 0 : errno;
}

// ---- InputTextFile

InputTextFile::InputTextFile(std::string_view dosName) {
  const std::string path = resolveDosName(dosName);
  fd_ =
      FileDescriptor(openOrRaise(path, O_RDONLY, FileOperation::OpenSource, ErrorSite::OpenSource));
  const struct stat status = statusOf(fd_.get(), FileOperation::OpenSource, ErrorSite::OpenSource);
  if (S_ISDIR(status.st_mode)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  identity_ = identityOf(status);
  lockOrRaise(fd_.get(), LOCK_SH, ErrorSite::OpenSource);
}

std::size_t InputTextFile::readBlock(char *buffer, std::size_t capacity) {
  ssize_t count = 0;
  do {
    count = ::read(fd_.get(), buffer, capacity);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    raiseHostError(FileOperation::Read, errno, ErrorSite::ReadSource);
  }
  return static_cast<std::size_t>(count);
}

void InputTextFile::close() {
  if (const int error = fd_.close(); error != 0) {
    raiseHostError(FileOperation::Read, error, ErrorSite::CloseSource);
  }
}

// ---- OutputTextFile

OutputTextFile::OutputTextFile(std::string_view dosName, FileIdentity source) {
  const std::string path = resolveDosName(dosName);
  // Not cut on opening: the file may be the source under another name,
  // write-protected or locked by another process, and must then stay as it
  // is.
  bool existed = false;
  fd_ = openOrCreate(path, existed);
  const struct stat status =
      statusOf(fd_.get(), FileOperation::OpenDestination, ErrorSite::OpenDestination);
  if (identityOf(status) == source || (existed && writeProtected(status))) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenDestination);
  }
  lockOrRaise(fd_.get(), LOCK_EX, ErrorSite::OpenDestination);
  if (S_ISREG(status.st_mode) && ftruncate(fd_.get(), 0) != 0) {
    raiseHostError(FileOperation::Write, errno, ErrorSite::OpenDestination);
  }
}

OutputTextFile::~OutputTextFile() {
  // The run is already ending with its own message or report; a failure
  // here cannot be reported on top of it.
  try {
    writeBuffer();
  } catch (const RunTimeError &) {
  }
  fd_.close();
}

void OutputTextFile::writeLine(std::string_view line) {
  // Most lines fit in the buffer with their line end: one block copy.
  if (line.size() + 2 <= buffer_.size() - used_) {
    // std::copy, not memcpy: an empty line may have no data pointer at all.
    std::copy(line.begin(), line.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += line.size();
    buffer_[used_++] = kCarriageReturn;
    buffer_[used_++] = kLineFeed;
    return;
  }
  put(line);
  put("\r\n");
}

void OutputTextFile::put(std::string_view bytes) {
  // A byte that finds the buffer full first sends the full buffer out.
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      writeBuffer();
    }
    const std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes.remove_prefix(count);
  }
}

void OutputTextFile::writeBuffer() {
  if (!fd_.isOpen()) {
    return;
  }
  std::size_t written = 0;
  while (written < used_) {
    const ssize_t count = ::write(fd_.get(), buffer_.data() + written, used_ - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      fail(errno);
    }
    if (count == 0) {
      fail(ENOSPC);
    }
    written += static_cast<std::size_t>(count);
  }
  used_ = 0;
}

void OutputTextFile::fail(int errnoValue) {
  // Closed at once: the file keeps what the system took, and nothing more
  // is tried on it, not even at the stop.
  used_ = 0;
  fd_.close();
  raiseHostError(FileOperation::Write, errnoValue, ErrorSite::WriteDestination);
}

void OutputTextFile::close() {
  writeBuffer();
  if (const int error = fd_.close(); error != 0) {
    raiseHostError(FileOperation::Close, error, ErrorSite::CloseDestination);
  }
}

} // namespace tagshift::runtime
