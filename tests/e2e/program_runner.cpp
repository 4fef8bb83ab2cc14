#include "program_runner.h"

#include "support/child_process.h"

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
#include <utility>

namespace tagshift::e2e {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);
// The user and group nobody and nogroup.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

using test_support::AnonymousFile;
using test_support::ChildSetup;
using test_support::throwSystemError;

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

// A file the program writes its standard output to: /dev/full, or a file
// opened as the shell's > or >> opens it.
class OutputFile {
public:
  OutputFile(const std::filesystem::path &file, int flags)
      : fd_(open(file.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644)) {
    if (fd_ < 0) {
      throwSystemError(("open " + file.string()).c_str());
    }
  }
  ~OutputFile() { close(fd_); }
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  int fd() const { return fd_; }

private:
  int fd_;
};

// Everything the child needs, prepared before fork: after it only
// async-signal-safe calls are made.
struct ChildPlan {
  CommandLine command;
  std::string workingDirectory;
  // The working directory in pieces that chdir takes one after the other.
  std::vector<std::string> workingDirectorySteps;
  bool removeWorkingDirectory = false;
  bool standardInputClosed = false;
  bool limitOpenFiles = false;
  rlimit openFileLimit{};
  bool limitFileSize = false;
  rlimit fileSizeLimit{};
  bool dropPrivileges = false;
  std::optional<mode_t> fileCreationMask;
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

[[noreturn]] void runChild(const ChildPlan &plan, const ChildSetup &setup) {
  // A new session has no controlling terminal, so the program cannot reach
  // the developer's terminal through /dev/tty.
  if (setsid() < 0) {
    setup.fail("setsid");
  }
  // Entered before the rights are given up, so that the program may start
  // in a directory whose ancestors its user may not enter.
  for (const std::string &step : plan.workingDirectorySteps) {
    if (chdir(step.c_str()) != 0) {
      setup.fail("entering the working directory");
    }
  }
  if (plan.dropPrivileges && !dropToUnprivilegedUser()) {
    setup.fail("dropping to user nobody");
  }
  if (plan.removeWorkingDirectory && rmdir(plan.workingDirectory.c_str()) != 0) {
    setup.fail("removing the working directory");
  }
  const int nullInput = open("/dev/null", O_RDONLY);
  if (nullInput < 0 || dup2(nullInput, STDIN_FILENO) < 0) {
    setup.fail("standard input from /dev/null");
  }
  if (dup2(plan.errorFd, STDERR_FILENO) < 0) {
    setup.fail("standard error to its capture file");
  }
  if (plan.standardInputClosed) {
    close(STDIN_FILENO);
  }
  if (plan.outputFd < 0) {
    close(STDOUT_FILENO);
  } else if (dup2(plan.outputFd, STDOUT_FILENO) < 0) {
    setup.fail("standard output");
  }
  // Descriptors the test process inherited (from ctest, say) must not
  // reach the program: they would count against its file limit.
  setup.closeDescriptorsFrom(STDERR_FILENO + 1);
  // The harness may have set signals to be ignored; the program must start
  // with the defaults, as from a shell.
  signal(SIGPIPE, SIG_DFL);
  if (plan.limitOpenFiles && setrlimit(RLIMIT_NOFILE, &plan.openFileLimit) != 0) {
    setup.fail("limiting the open files");
  }
  if (plan.limitFileSize && setrlimit(RLIMIT_FSIZE, &plan.fileSizeLimit) != 0) {
    setup.fail("limiting the file size");
  }
  if (plan.fileCreationMask.has_value()) {
    umask(*plan.fileCreationMask);
  }
  execve(plan.command.binary(), plan.command.argv(), plan.environment.data());
  setup.fail("exec");
}

// A copy of the program in `directory`, which it makes reachable for
// everyone, as the copy itself.
std::filesystem::path reachableCopy(const std::filesystem::path &binary,
                                    const std::filesystem::path &directory) {
  namespace fs = std::filesystem;
  fs::path copy = directory / binary.filename();
  fs::copy_file(binary, copy);
  const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(directory, everyone);
  fs::permissions(copy, everyone);
  return copy;
}

std::vector<std::string> wordsOf(const std::filesystem::path &binary,
                                 const std::vector<std::string> &arguments) {
  std::vector<std::string> words{binary.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::string_view variableName(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// A path as pieces short enough for the system to take each as one name,
// split after a slash: the working directory may be longer than that.
std::vector<std::string> chdirSteps(const std::string &path) {
  constexpr std::size_t kLongestStep = 1024;
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (path.size() - start > kLongestStep) {
    const std::size_t slash = path.rfind('/', start + kLongestStep);
    if (slash == std::string::npos || slash <= start) {
      throw std::runtime_error("a name in the working directory is too long: " + path);
    }
    steps.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  steps.push_back(path.substr(start));
  return steps;
}

ChildPlan planChild(std::vector<std::string> words, const RunOptions &options) {
  ChildPlan plan;
  plan.command = CommandLine(std::move(words));
  plan.workingDirectory = options.workingDirectory.string();
  plan.workingDirectorySteps = chdirSteps(plan.workingDirectory);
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
  plan.fileCreationMask = options.fileCreationMask;
  plan.environmentStorage = environmentWith(options.environment);
  for (std::string &entry : plan.environmentStorage) {
    plan.environment.push_back(entry.data());
  }
  plan.environment.push_back(nullptr);
  return plan;
}

// The word after the first in a process's command line.
std::filesystem::path secondArgumentOf(const std::string &process) {
  std::ifstream commandLine(process + "/cmdline", std::ios::binary);
  std::string word;
  std::getline(commandLine, word, '\0');
  std::getline(commandLine, word, '\0');
  return word;
}

// Whether the process is the program by now rather than the test's copy
// that the fork made. On a cross build the program runs inside qemu-user,
// which /proc names as the executable, started by binfmt_misc with the
// program's path as its first argument.
bool hasBecomeTheProgram(const std::string &process, const std::filesystem::path &binary) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink(process + "/exe", error);
  if (executable == binary) {
    return true;
  }
  static const std::filesystem::path emulator =
      std::string_view(TAGSHIFT_EMULATOR).empty()
          ? std::filesystem::path()
          : std::filesystem::weakly_canonical(TAGSHIFT_EMULATOR, error);
  return !emulator.empty() && executable == emulator &&
         std::filesystem::weakly_canonical(secondArgumentOf(process), error) == binary;
}

// The memory high-water mark of the running program, or 0 while the child
// has not yet become the program. The child's own rusage would not do: it
// counts the copy of the test process that the fork made before the exec.
long peakMemoryOf(pid_t child, const std::filesystem::path &binary) {
  const std::string process = "/proc/" + std::to_string(child);
  if (!hasBecomeTheProgram(process, binary)) {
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
  for (;;) {
    run.peakMemoryKib = std::max(run.peakMemoryKib, peakMemoryOf(child, binary));
    if (test_support::reap(child, false, run)) {
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      test_support::killGroup(child);
      test_support::reap(child, true, run);
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

} // namespace

CommandLine::CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
  for (std::string &word : words_) {
    argv_.push_back(word.data());
  }
  argv_.push_back(nullptr);
}

CommandLine::CommandLine(const std::filesystem::path &binary,
                         const std::vector<std::string> &arguments)
    : CommandLine(wordsOf(binary, arguments)) {}

// The program's standard output and error, and what stands in for them.
struct RunningProgram::Channels {
  AnonymousFile output;
  AnonymousFile errors;
  std::optional<BrokenPipe> brokenOutput;
  std::optional<OutputFile> fileOutput;

  int outputFd(const RunOptions &options) {
    switch (options.standardOutput) {
    case OutputChannel::Captured:
      return output.fd();
    case OutputChannel::BrokenPipe:
      return brokenOutput.emplace().fd();
    case OutputChannel::FullDevice:
      return fileOutput.emplace("/dev/full", 0).fd();
    case OutputChannel::File:
      return fileOutput
          .emplace(options.outputFile, O_CREAT | (options.appendToOutputFile ? O_APPEND : O_TRUNC))
          .fd();
    case OutputChannel::Closed:
      break;
    }
    return -1;
  }
};

RunningProgram::RunningProgram(const std::filesystem::path &binary,
                               const std::vector<std::string> &arguments, const RunOptions &options)
    : RunningProgram(wordsOf(binary, arguments), options) {}

RunningProgram::RunningProgram(const std::vector<std::string> &words, const RunOptions &options)
    : channels_(std::make_unique<Channels>()),
      binary_(std::filesystem::weakly_canonical(words.at(0))),
      deadline_(std::chrono::steady_clock::now() + options.timeLimit) {
  std::vector<std::string> command = words;
  if (options.unprivileged && geteuid() == 0) {
    // The unprivileged user may not reach the build tree (a clone in a
    // folder of mode 700, or under /root): it runs a copy that it can reach.
    programCopy_ = std::make_unique<TemporaryDirectory>();
    command.front() = reachableCopy(command.front(), programCopy_->path()).string();
    binary_ = std::filesystem::weakly_canonical(command.front());
  }
  const std::string program = command.front();
  ChildPlan plan = planChild(std::move(command), options);
  plan.errorFd = channels_->errors.fd();
  plan.outputFd = channels_->outputFd(options);
  ChildSetup setup;
  child_ = fork();
  if (child_ < 0) {
    throwSystemError("fork");
  }
  if (child_ == 0) {
    runChild(plan, setup);
  }
  setup.awaitStart(child_, program + " in " + options.workingDirectory.string() +
                               (plan.dropPrivileges ? " as user nobody" : ""));
}

RunningProgram::~RunningProgram() {
  if (child_ > 0) {
    test_support::killGroup(child_);
    ProgramRun ignored;
    test_support::reap(child_, true, ignored);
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

ProgramRun runProgram(const std::vector<std::string> &words, const RunOptions &options) {
  return RunningProgram(words, options).wait();
}

TemporaryDirectory::TemporaryDirectory()
    : TemporaryDirectory(std::filesystem::temp_directory_path()) {}

TemporaryDirectory::TemporaryDirectory(const std::filesystem::path &parent,
                                       std::string_view namePrefix) {
  std::string name = (parent / (std::string(namePrefix) + "XXXXXX")).string();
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
