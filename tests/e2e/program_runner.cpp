#include "program_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tagshift::e2e {

namespace {

// A child that could not be set up ends with this status, so that a broken
// test harness does not pass for a program result.
constexpr int kChildSetupFailed = 125;
constexpr auto kTimeLimit = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

[[noreturn]] void throwSystemError(const char *what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// An unnamed file that the child writes into and the parent reads back;
// unlike a pipe it never blocks a program that writes a lot.
class CaptureFile {
public:
  CaptureFile() {
    std::string name =
        (std::filesystem::temp_directory_path() / "tagshift-capture-XXXXXX").string();
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      throwSystemError("mkostemp");
    }
    unlink(name.c_str());
  }
  ~CaptureFile() { close(fd_); }
  CaptureFile(const CaptureFile &) = delete;
  CaptureFile &operator=(const CaptureFile &) = delete;

  int fd() const { return fd_; }

  std::string contents() const {
    std::string bytes;
    char block[4096];
    off_t offset = 0;
    for (;;) {
      const ssize_t count = pread(fd_, block, sizeof block, offset);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count < 0) {
        throwSystemError("pread");
      }
      if (count == 0) {
        return bytes;
      }
      bytes.append(block, static_cast<std::size_t>(count));
      offset += count;
    }
  }

private:
  int fd_ = -1;
};

// The write end of a pipe that nobody reads: its reading end is closed
// before the child starts.
class BrokenPipe {
public:
  BrokenPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      throwSystemError("pipe2");
    }
    close(ends[0]);
    writeEnd_ = ends[1];
  }
  ~BrokenPipe() { close(writeEnd_); }
  BrokenPipe(const BrokenPipe &) = delete;
  BrokenPipe &operator=(const BrokenPipe &) = delete;

  int fd() const { return writeEnd_; }

private:
  int writeEnd_ = -1;
};

class FullDevice {
public:
  FullDevice() : fd_(open("/dev/full", O_WRONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      throwSystemError("open /dev/full");
    }
  }
  ~FullDevice() { close(fd_); }
  FullDevice(const FullDevice &) = delete;
  FullDevice &operator=(const FullDevice &) = delete;

  int fd() const { return fd_; }

private:
  int fd_;
};

// Everything the child needs, prepared before fork: after it only
// async-signal-safe calls are made.
struct ChildPlan {
  std::string binary;
  std::vector<std::string> argumentStorage;
  std::vector<char *> argv;
  std::string workingDirectory;
  bool removeWorkingDirectory = false;
  bool standardInputClosed = false;
  bool limitOpenFiles = false;
  rlimit openFileLimit{};
  int outputFd = -1; // none: standard output is closed
  int errorFd = -1;
};

[[noreturn]] void runChild(const ChildPlan &plan) {
  // A new session has no controlling terminal, so the program cannot reach
  // the developer's terminal through /dev/tty.
  if (setsid() < 0 || chdir(plan.workingDirectory.c_str()) != 0) {
    _exit(kChildSetupFailed);
  }
  if (plan.removeWorkingDirectory && rmdir(plan.workingDirectory.c_str()) != 0) {
    _exit(kChildSetupFailed);
  }
  const int nullInput = open("/dev/null", O_RDONLY);
  if (nullInput < 0 || dup2(nullInput, STDIN_FILENO) < 0 || dup2(plan.errorFd, STDERR_FILENO) < 0) {
    _exit(kChildSetupFailed);
  }
  if (plan.standardInputClosed) {
    close(STDIN_FILENO);
  }
  if (plan.outputFd < 0) {
    close(STDOUT_FILENO);
  } else if (dup2(plan.outputFd, STDOUT_FILENO) < 0) {
    _exit(kChildSetupFailed);
  }
  // Descriptors the test process inherited (from ctest, say) must not
  // reach the program: they would count against its file limit.
  close_range(STDERR_FILENO + 1, ~0U, 0);
  // The harness may have set signals to be ignored; the program must start
  // with the defaults, as from a shell.
  signal(SIGPIPE, SIG_DFL);
  if (plan.limitOpenFiles && setrlimit(RLIMIT_NOFILE, &plan.openFileLimit) != 0) {
    _exit(kChildSetupFailed);
  }
  execv(plan.binary.c_str(), plan.argv.data());
  _exit(kChildSetupFailed);
}

ChildPlan planChild(const std::filesystem::path &binary, const std::vector<std::string> &arguments,
                    const RunOptions &options) {
  ChildPlan plan;
  plan.binary = binary.string();
  plan.argumentStorage.push_back(plan.binary);
  plan.argumentStorage.insert(plan.argumentStorage.end(), arguments.begin(), arguments.end());
  for (std::string &argument : plan.argumentStorage) {
    plan.argv.push_back(argument.data());
  }
  plan.argv.push_back(nullptr);
  plan.workingDirectory = options.workingDirectory.string();
  plan.removeWorkingDirectory = options.removeWorkingDirectory;
  plan.standardInputClosed = options.standardInputClosed;
  if (options.openFileLimit.has_value()) {
    plan.limitOpenFiles = true;
    plan.openFileLimit.rlim_cur = *options.openFileLimit;
    plan.openFileLimit.rlim_max = *options.openFileLimit;
  }
  return plan;
}

void recordEnding(int waitStatus, ProgramRun &run) {
  if (WIFEXITED(waitStatus)) {
    run.exitedNormally = true;
    run.exitStatus = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    run.terminatingSignal = WTERMSIG(waitStatus);
  }
}

void waitForChild(pid_t child, ProgramRun &run) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int waitStatus = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &waitStatus, WNOHANG);
    if (ended == child) {
      recordEnding(waitStatus, run);
      return;
    }
    if (ended < 0 && errno != EINTR) {
      throwSystemError("waitpid");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      kill(-child, SIGKILL); // the child leads its own process group
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      recordEnding(waitStatus, run);
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

} // namespace

ProgramRun runProgram(const std::filesystem::path &binary,
                      const std::vector<std::string> &arguments, const RunOptions &options) {
  CaptureFile output;
  CaptureFile errors;
  std::optional<BrokenPipe> brokenOutput;
  std::optional<FullDevice> fullOutput;
  ChildPlan plan = planChild(binary, arguments, options);
  plan.errorFd = errors.fd();
  switch (options.standardOutput) {
  case OutputChannel::Captured:
    plan.outputFd = output.fd();
    break;
  case OutputChannel::BrokenPipe:
    plan.outputFd = brokenOutput.emplace().fd();
    break;
  case OutputChannel::FullDevice:
    plan.outputFd = fullOutput.emplace().fd();
    break;
  case OutputChannel::Closed:
    break;
  }
  const pid_t child = fork();
  if (child < 0) {
    throwSystemError("fork");
  }
  if (child == 0) {
    runChild(plan);
  }
  ProgramRun run;
  waitForChild(child, run);
  run.standardOutput = output.contents();
  run.standardError = errors.contents();
  return run;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string name = (std::filesystem::temp_directory_path() / "tagshift-e2e-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    throwSystemError("mkdtemp");
  }
  path_ = name;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path &file, std::string_view bytes) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

std::string readFile(const std::filesystem::path &file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

bool entryExists(const std::filesystem::path &entry) {
  struct stat status {};
  return lstat(entry.c_str(), &status) == 0;
}

} // namespace tagshift::e2e
