#include "program_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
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
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// The user and group nobody and nogroup.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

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
  CommandLine command;
  std::string workingDirectory;
  bool removeWorkingDirectory = false;
  bool standardInputClosed = false;
  bool limitOpenFiles = false;
  rlimit openFileLimit{};
  bool limitFileSize = false;
  rlimit fileSizeLimit{};
  bool dropPrivileges = false;
  std::vector<std::string> environmentStorage;
  std::vector<char *> environment;
  int outputFd = -1; // none: standard output is closed
  int errorFd = -1;
};

// Gives up the superuser's rights for good: supplementary groups first,
// then the group, then the user, which can no longer change them back.
bool dropToUnprivilegedUser() {
  return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedGroup) == 0 &&
         setuid(kUnprivilegedUser) == 0;
}

[[noreturn]] void runChild(const ChildPlan &plan) {
  // A new session has no controlling terminal, so the program cannot reach
  // the developer's terminal through /dev/tty.
  if (setsid() < 0 || (plan.dropPrivileges && !dropToUnprivilegedUser()) ||
      chdir(plan.workingDirectory.c_str()) != 0) {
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
  if (plan.limitFileSize && setrlimit(RLIMIT_FSIZE, &plan.fileSizeLimit) != 0) {
    _exit(kChildSetupFailed);
  }
  execve(plan.command.binary(), plan.command.argv(), plan.environment.data());
  _exit(kChildSetupFailed);
}

std::string_view variableName(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

ChildPlan planChild(const std::filesystem::path &binary, const std::vector<std::string> &arguments,
                    const RunOptions &options) {
  ChildPlan plan;
  plan.command = CommandLine(binary, arguments);
  plan.workingDirectory = options.workingDirectory.string();
  plan.removeWorkingDirectory = options.removeWorkingDirectory;
  plan.standardInputClosed = options.standardInputClosed;
  if (options.openFileLimit.has_value()) {
    plan.limitOpenFiles = true;
    plan.openFileLimit.rlim_cur = *options.openFileLimit;
    plan.openFileLimit.rlim_max = *options.openFileLimit;
  }
  if (options.fileSizeLimit.has_value()) {
    plan.limitFileSize = true;
    plan.fileSizeLimit.rlim_cur = *options.fileSizeLimit;
    plan.fileSizeLimit.rlim_max = *options.fileSizeLimit;
  }
  // A test that is not the superuser meets the permissions as it is.
  plan.dropPrivileges = options.unprivileged && geteuid() == 0;
  plan.environmentStorage = environmentWith(options.environment);
  for (std::string &entry : plan.environmentStorage) {
    plan.environment.push_back(entry.data());
  }
  plan.environment.push_back(nullptr);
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

// The memory high-water mark of the running program, or 0 while the child
// has not yet become the program. The child's own rusage would not do: it
// counts the copy of the test process that the fork made before the exec.
long peakMemoryOf(pid_t child, const std::filesystem::path &binary) {
  const std::string process = "/proc/" + std::to_string(child);
  std::error_code error;
  if (std::filesystem::read_symlink(process + "/exe", error) != binary) {
    return 0;
  }
  std::ifstream status(process + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

void waitForChild(pid_t child, const std::filesystem::path &binary,
                  std::chrono::steady_clock::time_point deadline, ProgramRun &run) {
  int waitStatus = 0;
  for (;;) {
    run.peakMemoryKib = std::max(run.peakMemoryKib, peakMemoryOf(child, binary));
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

CommandLine::CommandLine(const std::filesystem::path &binary,
                         const std::vector<std::string> &arguments) {
  words_.push_back(binary.string());
  words_.insert(words_.end(), arguments.begin(), arguments.end());
  for (std::string &word : words_) {
    argv_.push_back(word.data());
  }
  argv_.push_back(nullptr);
}

// The program's standard output and error, and what stands in for them.
struct RunningProgram::Channels {
  CaptureFile output;
  CaptureFile errors;
  std::optional<BrokenPipe> brokenOutput;
  std::optional<FullDevice> fullOutput;

  int outputFd(OutputChannel channel) {
    switch (channel) {
    case OutputChannel::Captured:
      return output.fd();
    case OutputChannel::BrokenPipe:
      return brokenOutput.emplace().fd();
    case OutputChannel::FullDevice:
      return fullOutput.emplace().fd();
    case OutputChannel::Closed:
      break;
    }
    return -1;
  }
};

RunningProgram::RunningProgram(const std::filesystem::path &binary,
                               const std::vector<std::string> &arguments, const RunOptions &options)
    : channels_(std::make_unique<Channels>()), binary_(std::filesystem::weakly_canonical(binary)),
      deadline_(std::chrono::steady_clock::now() + options.timeLimit) {
  ChildPlan plan = planChild(binary, arguments, options);
  plan.errorFd = channels_->errors.fd();
  plan.outputFd = channels_->outputFd(options.standardOutput);
  child_ = fork();
  if (child_ < 0) {
    throwSystemError("fork");
  }
  if (child_ == 0) {
    runChild(plan);
  }
}

RunningProgram::~RunningProgram() {
  if (child_ > 0) {
    kill(-child_, SIGKILL);
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
}

ProgramRun RunningProgram::wait() {
  ProgramRun run;
  waitForChild(child_, binary_, deadline_, run);
  child_ = -1;
  run.standardOutput = channels_->output.contents();
  run.standardError = channels_->errors.contents();
  return run;
}

ProgramRun runProgram(const std::filesystem::path &binary,
                      const std::vector<std::string> &arguments, const RunOptions &options) {
  return RunningProgram(binary, arguments, options).wait();
}

TemporaryDirectory::TemporaryDirectory()
    : TemporaryDirectory(std::filesystem::temp_directory_path()) {}

TemporaryDirectory::TemporaryDirectory(const std::filesystem::path &parent) {
  std::string name = (parent / "tagshift-e2e-XXXXXX").string();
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

std::vector<std::string> environmentWith(const std::vector<std::string> &overrides,
                                         const std::vector<std::string> &removed) {
  std::vector<std::string> entries;
  for (char **entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = variableName(*entry);
    const auto named = [name](const std::string &other) { return variableName(other) == name; };
    if (std::none_of(overrides.begin(), overrides.end(), named) &&
        std::none_of(removed.begin(), removed.end(), named)) {
      entries.emplace_back(*entry);
    }
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

} // namespace tagshift::e2e
