#include "support/child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace tagshift::test_support {

namespace {

// What a failing child sends: one write, shorter than PIPE_BUF, so that it
// arrives whole.
struct SetupFailure {
  std::array<char, 64> step{};
  int error = 0;
};

// The channel's ends lie above the descriptors a child sets up for itself
// (the standard ones, and the runners' own from 3 on).
constexpr int kLowestChannelFd = 10;

int movedUp(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestChannelFd);
  close(fd);
  if (moved < 0) {
    throwSystemError("fcntl F_DUPFD_CLOEXEC");
  }
  return moved;
}

} // namespace

void recordEnding(int waitStatus, Ending &ending) {
  if (WIFEXITED(waitStatus)) {
    ending.exited = true;
    ending.exitStatus = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    ending.terminatingSignal = WTERMSIG(waitStatus);
  }
}

std::ostream &operator<<(std::ostream &out, const Ending &ending) {
  if (ending.timedOut) {
    out << "timed out, ";
  }
  if (ending.exited) {
    return out << "exit status " << ending.exitStatus;
  }
  return out << "ended by signal " << ending.terminatingSignal;
}

void throwSystemError(const char *what) {
  throw std::system_error(errno, std::generic_category(), what);
}

bool reap(pid_t child, bool block, Ending &ending) {
  int waitStatus = 0;
  pid_t ended = 0;
  do {
    ended = waitpid(child, &waitStatus, block ? 0 : WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended < 0) {
    throwSystemError("waitpid");
  }
  if (ended != child) {
    return false;
  }
  recordEnding(waitStatus, ending);
  return true;
}

void killGroup(pid_t child) {
  kill(-child, SIGKILL);
  kill(child, SIGKILL);
}

// ---- AnonymousFile

AnonymousFile::AnonymousFile() {
  std::string name = (std::filesystem::temp_directory_path() / "tagshift-capture-XXXXXX").string();
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throwSystemError("mkostemp");
  }
  unlink(name.c_str());
}

AnonymousFile::~AnonymousFile() {
  close(fd_);
}

std::string AnonymousFile::contents() const {
  std::string bytes;
  std::array<char, 4096> block{};
  off_t offset = 0;
  for (;;) {
    const ssize_t count = pread(fd_, block.data(), block.size(), offset);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      throwSystemError("pread");
    }
    if (count == 0) {
      return bytes;
    }
    bytes.append(block.data(), static_cast<std::size_t>(count));
    offset += count;
  }
}

// ---- ChildSetup

ChildSetup::ChildSetup() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throwSystemError("pipe2");
  }
  readEnd_ = movedUp(ends[0]);
  writeEnd_ = movedUp(ends[1]);
}

ChildSetup::~ChildSetup() {
  close(readEnd_);
  if (writeEnd_ >= 0) {
    close(writeEnd_);
  }
}

void ChildSetup::fail(const char *step) const noexcept {
  SetupFailure failure;
  failure.error = errno;
  for (std::size_t i = 0; step[i] != '\0' && i + 1 < failure.step.size(); ++i) {
    failure.step[i] = step[i];
  }
  ssize_t ignored = write(writeEnd_, &failure, sizeof failure);
  (void)ignored;
  _exit(kChildSetupFailed);
}

void ChildSetup::closeDescriptorsFrom(int first) const noexcept {
  const auto channel = static_cast<unsigned>(writeEnd_);
  const auto from = static_cast<unsigned>(first);
  if (channel > from) {
    close_range(from, channel - 1, 0);
  }
  close_range(channel + 1, ~0U, 0);
}

void ChildSetup::leaveToGrandchild() const noexcept {
  close(writeEnd_);
}

void ChildSetup::awaitStart(pid_t child, const std::string &what) {
  close(writeEnd_);
  writeEnd_ = -1;
  SetupFailure failure;
  ssize_t count = 0;
  do {
    count = read(readEnd_, &failure, sizeof failure);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    return; // the program's exec closed the channel
  }
  killGroup(child);
  Ending ignored;
  reap(child, true, ignored);
  failure.step.back() = '\0';
  throw std::runtime_error("could not start " + what + ": " + failure.step.data() +
                           " failed: " + std::strerror(failure.error));
}

} // namespace tagshift::test_support
