#include "pty_run.h"

#include "e2e/program_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace tagshift::terminal {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kChildSetupFailed = 125;
constexpr milliseconds kReadSlice{10};

[[noreturn]] void throwSystemError(const char *what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void setFlag(int fd, int command, int getCommand, int flag) {
  const int flags = fcntl(fd, getCommand);
  if (flags < 0 || fcntl(fd, command, flags | flag) < 0) {
    throwSystemError("fcntl");
  }
}

int anonymousFile() {
  std::string name = (std::filesystem::temp_directory_path() / "tagshift-pty-XXXXXX").string();
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    throwSystemError("mkostemp");
  }
  unlink(name.c_str());
  return fd;
}

// Prepared before fork, so that the child makes only async-signal-safe calls.
struct ChildPlan {
  e2e::CommandLine command;
  std::string workingDirectory;
  int terminal = -1;
  int input = -1;
  int output = -1;
  bool background = false;
};

// The shell's part for a background job: it waits for the job, and ends
// with the job's status, or kStoppedByTheTerminal when the terminal stops it.
[[noreturn]] void runInBackground(const ChildPlan &plan) {
  const pid_t job = fork();
  if (job < 0) {
    _exit(kChildSetupFailed);
  }
  if (job == 0) {
    setpgid(0, 0);
    execv(plan.command.binary(), plan.command.argv());
    _exit(kChildSetupFailed);
  }
  setpgid(job, job);
  int waitStatus = 0;
  while (waitpid(job, &waitStatus, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(waitStatus)) {
    kill(job, SIGKILL);
    _exit(kStoppedByTheTerminal);
  }
  if (WIFSIGNALED(waitStatus)) {
    _exit(128 + WTERMSIG(waitStatus));
  }
  _exit(WEXITSTATUS(waitStatus));
}

[[noreturn]] void runChild(const ChildPlan &plan) {
  // A session of its own with the pseudo-terminal as its controlling
  // terminal, in the foreground: Ctrl-C typed there reaches the program.
  if (setsid() < 0 || ioctl(plan.terminal, TIOCSCTTY, 0) != 0) {
    _exit(kChildSetupFailed);
  }
  if (dup2(plan.input, STDIN_FILENO) < 0 || dup2(plan.output, STDOUT_FILENO) < 0 ||
      dup2(plan.terminal, STDERR_FILENO) < 0 || chdir(plan.workingDirectory.c_str()) != 0) {
    _exit(kChildSetupFailed);
  }
  close_range(STDERR_FILENO + 1, ~0U, 0);
  // A shell starts a foreground program with default signal actions.
  for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP}) {
    signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (plan.background) {
    runInBackground(plan);
  }
  execv(plan.command.binary(), plan.command.argv());
  _exit(kChildSetupFailed);
}

void record(int waitStatus, Ending &ending) {
  if (WIFEXITED(waitStatus)) {
    ending.exited = true;
    ending.exitStatus = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    ending.terminatingSignal = WTERMSIG(waitStatus);
  }
}

} // namespace

termios shellTerminalMode() {
  termios mode{};
  mode.c_iflag = ICRNL | IXON | IUTF8;
  mode.c_oflag = OPOST | ONLCR;
  mode.c_cflag = CS8 | CREAD;
  mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  mode.c_cc[VINTR] = 0x03;
  mode.c_cc[VQUIT] = 0x1C;
  mode.c_cc[VERASE] = 0x7F;
  mode.c_cc[VKILL] = 0x15;
  mode.c_cc[VEOF] = 0x04;
  mode.c_cc[VSTART] = 0x11;
  mode.c_cc[VSTOP] = 0x13;
  mode.c_cc[VSUSP] = 0x1A;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, B38400);
  cfsetospeed(&mode, B38400);
  return mode;
}

PtyRun::PtyRun(const std::filesystem::path &binary, const std::vector<std::string> &arguments,
               const PtyOptions &options, std::string_view previousScreen)
    : screen_(options.size.rows, options.size.columns) {
  termios mode = shellTerminalMode();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.size.rows);
  size.ws_col = static_cast<unsigned short>(options.size.columns);
  if (openpty(&master_, &slave_, nullptr, &mode, &size) != 0) {
    throwSystemError("openpty");
  }
  setFlag(master_, F_SETFD, F_GETFD, FD_CLOEXEC);
  setFlag(slave_, F_SETFD, F_GETFD, FD_CLOEXEC);
  setFlag(master_, F_SETFL, F_GETFL, O_NONBLOCK);
  if (options.redirectStandardOutput) {
    outputFile_ = anonymousFile();
  }
  screen_.feed(previousScreen);
  typeAhead(options.typedAhead);
  screen_.forgetHistory();
  received_.clear();

  ChildPlan plan;
  plan.command = e2e::CommandLine(binary, arguments);
  plan.workingDirectory = options.workingDirectory.string();
  plan.terminal = slave_;
  if (options.inputFromNull) {
    nullInput_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput_ < 0) {
      throwSystemError("open /dev/null");
    }
  }
  plan.input = options.inputFromNull ? nullInput_ : slave_;
  plan.output = options.redirectStandardOutput ? outputFile_ : slave_;
  plan.background = options.background;
  child_ = fork();
  if (child_ < 0) {
    throwSystemError("fork");
  }
  if (child_ == 0) {
    runChild(plan);
  }
}

PtyRun::~PtyRun() {
  if (!ended_) {
    kill(-child_, SIGKILL);
    kill(child_, SIGKILL);
    reap(true);
  }
  close(master_);
  close(slave_);
  if (outputFile_ >= 0) {
    close(outputFile_);
  }
  if (nullInput_ >= 0) {
    close(nullInput_);
  }
}

bool PtyRun::readAvailable(milliseconds wait) {
  pollfd readable{master_, POLLIN, 0};
  poll(&readable, 1, static_cast<int>(wait.count()));
  // A read, unlike poll, also waits for bytes the terminal is still passing
  // on, so nothing written before the program ended is missed.
  bool gotAny = false;
  std::array<char, 4096> block{};
  for (;;) {
    const ssize_t count = read(master_, block.data(), block.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return gotAny;
    }
    const std::string_view bytes(block.data(), static_cast<std::size_t>(count));
    received_ += bytes;
    screen_.feed(bytes);
    gotAny = true;
  }
}

void PtyRun::typeAhead(std::string_view keys) {
  type(keys);
  // The terminal echoes them at once, onto the screen as it was before.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!keys.empty() && received_.size() < keys.size() && Clock::now() < deadline) {
    readAvailable(kReadSlice);
  }
}

void PtyRun::reap(bool block) {
  if (ended_) {
    return;
  }
  int waitStatus = 0;
  pid_t ended = 0;
  do {
    ended = waitpid(child_, &waitStatus, block ? 0 : WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == child_) {
    ended_ = true;
    record(waitStatus, ending_);
  }
}

bool PtyRun::waitUntil(const std::function<bool(const TerminalModel &)> &condition,
                       milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    if (condition(screen_)) {
      return true;
    }
    if (ended_) {
      while (readAvailable(milliseconds(0))) {
      }
      return condition(screen_);
    }
    if (Clock::now() > deadline) {
      return false;
    }
    readAvailable(kReadSlice);
    reap(false);
  }
}

bool PtyRun::waitForText(std::string_view text, milliseconds patience) {
  return waitUntil([text](const TerminalModel &screen) { return screen.rowHolding(text) != 0; },
                   patience);
}

void PtyRun::readFor(milliseconds time) {
  const auto deadline = Clock::now() + time;
  while (Clock::now() < deadline) {
    readAvailable(
        std::min(kReadSlice, std::chrono::duration_cast<milliseconds>(deadline - Clock::now())));
    reap(false);
  }
}

Ending PtyRun::waitForEnd(milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (!ended_) {
    if (Clock::now() > deadline) {
      ending_.timedOut = true;
      kill(-child_, SIGKILL);
      kill(child_, SIGKILL);
      reap(true);
      break;
    }
    readAvailable(kReadSlice);
    reap(false);
  }
  while (readAvailable(milliseconds(0))) {
  }
  return ending_;
}

void PtyRun::type(std::string_view keys) const {
  while (!keys.empty()) {
    const ssize_t count = write(master_, keys.data(), keys.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      throwSystemError("typing into the terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(count));
  }
}

void PtyRun::sendSignal(int signalNumber) const {
  if (!ended_) {
    kill(child_, signalNumber);
  }
}

bool PtyRun::isRunning() {
  reap(false);
  return !ended_;
}

std::string PtyRun::redirectedOutput() const {
  std::string bytes;
  std::array<char, 4096> block{};
  off_t offset = 0;
  for (;;) {
    const ssize_t count = pread(outputFile_, block.data(), block.size(), offset);
    if (count <= 0) {
      return bytes;
    }
    bytes.append(block.data(), static_cast<std::size_t>(count));
    offset += count;
  }
}

termios PtyRun::mode() const {
  termios mode{};
  if (tcgetattr(slave_, &mode) != 0) {
    throwSystemError("tcgetattr");
  }
  return mode;
}

int PtyRun::unreadKeys() const {
  // In canonical mode only whole lines count as readable; look at the
  // input without line editing, then give the mode back.
  const termios saved = mode();
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  int count = 0;
  ioctl(slave_, FIONREAD, &count);
  tcsetattr(slave_, TCSANOW, &saved);
  return count;
}

} // namespace tagshift::terminal
