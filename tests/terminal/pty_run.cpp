#include "pty_run.h"

#include "e2e/program_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tagshift::terminal {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using test_support::ChildSetup;
using test_support::kChildSetupFailed;
using test_support::throwSystemError;

constexpr milliseconds kReadSlice{10};

void setFlag(int fd, int command, int getCommand, int flag) {
  const int flags = fcntl(fd, getCommand);
  if (flags < 0 || fcntl(fd, command, flags | flag) < 0) {
    throwSystemError("fcntl");
  }
}

// Prepared before fork, so that the child makes only async-signal-safe calls.
struct ChildPlan {
  e2e::CommandLine command;
  std::vector<std::string> environmentStorage;
  std::vector<char *> environment;
  std::string workingDirectory;
  int terminal = -1;
  int input = -1;
  int output = -1;
  bool jobControl = false;
  bool background = false;
  bool orphaned = false;
  int shellCommands = -1; // read end, at kShellCommandsFd in the child
  int shellEvents = -1;   // write end, at kShellEventsFd in the child
};

// Where the child finds the pipes to and from the test. The parent makes
// them at kFirstPipeFd or above, so that moving them here overwrites none.
constexpr int kShellCommandsFd = 3;
constexpr int kShellEventsFd = 4;
constexpr int kFirstPipeFd = 10;

// A pipe to or from the shell's stand-in, at kFirstPipeFd or above.
void makeShellPipe(int (&ends)[2]) {
  int low[2] = {-1, -1};
  if (pipe(low) != 0) {
    throwSystemError("pipe");
  }
  for (int end = 0; end < 2; ++end) {
    ends[end] = fcntl(low[end], F_DUPFD_CLOEXEC, kFirstPipeFd);
    close(low[end]);
    if (ends[end] < 0) {
      throwSystemError("fcntl F_DUPFD_CLOEXEC");
    }
  }
}

// What the shell's stand-in tells the test.
struct JobEvent {
  char kind = 0; // one of the kinds below
  int value = 0;
};
constexpr char kJobStarted = 'P'; // value: the job's process group
constexpr char kJobStopped = 'S'; // value: the signal
constexpr char kJobContinued = 'C';
constexpr char kCommandDone = 'A';
// What the test asks of it.
constexpr char kGiveForeground = 'F';

void tell(int fd, char kind, int value) {
  const JobEvent event{kind, value};
  ssize_t ignored = write(fd, &event, sizeof event);
  (void)ignored;
}

// The stand-in ends as the job did, so that the test's wait sees the job's
// own exit status or signal.
[[noreturn]] void endAsTheJobDid(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int signalNumber = WTERMSIG(waitStatus);
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signalNumber);
  }
  _exit(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kChildSetupFailed);
}

constexpr int kJobControlSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

[[noreturn]] void startJob(const ChildPlan &plan, const ChildSetup &setup) {
  setpgid(0, 0);
  if (!plan.background) {
    tcsetpgrp(STDERR_FILENO, getpid()); // as the shell does too, whichever runs first
  }
  for (const int signalNumber : kJobControlSignals) {
    signal(signalNumber, SIG_DFL);
  }
  close(kShellCommandsFd);
  close(kShellEventsFd);
  execve(plan.command.binary(), plan.command.argv(), plan.environment.data());
  setup.fail("exec of the job");
}

// Carries out the test's commands: the foreground to the job or back to
// the shell. A closed pipe means the test is gone.
bool obeyCommands(pid_t job) {
  pollfd commands{kShellCommandsFd, POLLIN, 0};
  if (poll(&commands, 1, 5) <= 0) {
    return true;
  }
  char command = 0;
  if (read(kShellCommandsFd, &command, 1) != 1) {
    return false;
  }
  tcsetpgrp(STDERR_FILENO, command == kGiveForeground ? job : getpgrp());
  tell(kShellEventsFd, kCommandDone, 0);
  return true;
}

// The shell's part for a job: it starts the job in a process group of its
// own, in the foreground or the background, and reports how it stops,
// goes on and ends. Like an interactive shell it ignores the job control
// signals itself, and takes the foreground back when the job stops.
[[noreturn]] void runJobShell(const ChildPlan &plan, const ChildSetup &setup) {
  for (const int signalNumber : kJobControlSignals) {
    signal(signalNumber, SIG_IGN);
  }
  const pid_t job = fork();
  if (job < 0) {
    setup.fail("forking the job");
  }
  if (job == 0) {
    startJob(plan, setup);
  }
  setup.leaveToGrandchild();
  setpgid(job, job);
  if (!plan.background) {
    tcsetpgrp(STDERR_FILENO, job);
  }
  tell(kShellEventsFd, kJobStarted, job);
  bool testListens = true;
  for (;;) {
    if (testListens) {
      testListens = obeyCommands(job);
    } else {
      poll(nullptr, 0, 5);
    }
    int waitStatus = 0;
    if (waitpid(job, &waitStatus, WNOHANG | WUNTRACED | WCONTINUED) != job) {
      continue;
    }
    if (WIFSTOPPED(waitStatus)) {
      tcsetpgrp(STDERR_FILENO, getpgrp());
      tell(kShellEventsFd, kJobStopped, WSTOPSIG(waitStatus));
    } else if (WIFCONTINUED(waitStatus)) {
      tell(kShellEventsFd, kJobContinued, 0);
    } else {
      endAsTheJobDid(waitStatus);
    }
  }
}

// The session leader's part for a program in an orphaned process group:
// the leader's own, which holds no other process and whose leader's parent
// is outside the session. A child in a group of its own takes the
// foreground and keeps it until the session ends.
[[noreturn]] void runOrphaned(const ChildPlan &plan, const ChildSetup &setup) {
  const pid_t holder = fork();
  if (holder < 0) {
    setup.fail("forking the foreground's holder");
  }
  if (holder == 0) {
    setup.leaveToGrandchild();
    setpgid(0, 0);
    for (;;) {
      pause();
    }
  }
  setpgid(holder, holder);
  if (tcsetpgrp(STDERR_FILENO, holder) != 0) {
    setup.fail("giving the foreground to its holder");
  }
  const pid_t program = fork();
  if (program < 0) {
    setup.fail("forking the program");
  }
  if (program == 0) {
    execve(plan.command.binary(), plan.command.argv(), plan.environment.data());
    setup.fail("exec of the program");
  }
  setup.leaveToGrandchild();
  int waitStatus = 0;
  while (waitpid(program, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  kill(holder, SIGKILL);
  endAsTheJobDid(waitStatus);
}

[[noreturn]] void runChild(const ChildPlan &plan, const ChildSetup &setup) {
  // A session of its own with the pseudo-terminal as its controlling
  // terminal, in the foreground: Ctrl-C typed there reaches the program.
  if (setsid() < 0 || ioctl(plan.terminal, TIOCSCTTY, 0) != 0) {
    setup.fail("taking the terminal as the controlling terminal");
  }
  if (dup2(plan.input, STDIN_FILENO) < 0 || dup2(plan.output, STDOUT_FILENO) < 0 ||
      dup2(plan.terminal, STDERR_FILENO) < 0) {
    setup.fail("standard input, output and error");
  }
  if (chdir(plan.workingDirectory.c_str()) != 0) {
    setup.fail("entering the working directory");
  }
  if (plan.jobControl && (dup2(plan.shellCommands, kShellCommandsFd) < 0 ||
                          dup2(plan.shellEvents, kShellEventsFd) < 0)) {
    setup.fail("the pipes to and from the shell");
  }
  setup.closeDescriptorsFrom(plan.jobControl ? kShellEventsFd + 1 : STDERR_FILENO + 1);
  // A shell starts a foreground program with default signal actions.
  for (const int signalNumber :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH}) {
    signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (plan.jobControl) {
    runJobShell(plan, setup);
  }
  if (plan.orphaned) {
    runOrphaned(plan, setup);
  }
  execve(plan.command.binary(), plan.command.argv(), plan.environment.data());
  setup.fail("exec");
}

// The test's environment as a terminal window's shell would pass it on,
// with TERM and NO_COLOR as the test asks.
std::vector<std::string> programEnvironment(const PtyOptions &options) {
  std::vector<std::string> set;
  if (options.term.has_value()) {
    set.push_back("TERM=" + *options.term);
  }
  if (options.noColor.has_value()) {
    set.push_back("NO_COLOR=" + *options.noColor);
  }
  return e2e::environmentWith(set, {"TERM", "NO_COLOR"});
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
  if (openpty(&master_, &slave_, nullptr, &mode, options.sizeNeverSet ? nullptr : &size) != 0) {
    throwSystemError("openpty");
  }
  setFlag(master_, F_SETFD, F_GETFD, FD_CLOEXEC);
  setFlag(slave_, F_SETFD, F_GETFD, FD_CLOEXEC);
  setFlag(master_, F_SETFL, F_GETFL, O_NONBLOCK);
  if (options.redirectStandardOutput) {
    outputFile_ = std::make_unique<test_support::AnonymousFile>();
  }
  screen_.feed(previousScreen);
  typeAhead(options.typedAhead);
  if (options.outputHeld) {
    type("\x13"); // taken by the terminal, never echoed
  }
  screen_.forgetHistory();
  received_.clear();

  ChildPlan plan;
  plan.command = e2e::CommandLine(binary, arguments);
  plan.environmentStorage = programEnvironment(options);
  for (std::string &entry : plan.environmentStorage) {
    plan.environment.push_back(entry.data());
  }
  plan.environment.push_back(nullptr);
  plan.workingDirectory = options.workingDirectory.string();
  plan.terminal = slave_;
  if (options.inputFromNull) {
    nullInput_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput_ < 0) {
      throwSystemError("open /dev/null");
    }
  }
  plan.input = options.inputFromNull ? nullInput_ : slave_;
  plan.output = options.redirectStandardOutput ? outputFile_->fd() : slave_;
  plan.background = options.background;
  plan.orphaned = options.orphaned;
  plan.jobControl = options.jobControl || options.background;
  int commands[2] = {-1, -1};
  int events[2] = {-1, -1};
  if (plan.jobControl) {
    makeShellPipe(commands);
    makeShellPipe(events);
    shellCommands_ = commands[1];
    shellEvents_ = events[0];
    plan.shellCommands = commands[0];
    plan.shellEvents = events[1];
  }
  ChildSetup setup;
  child_ = fork();
  if (child_ < 0) {
    throwSystemError("fork");
  }
  if (child_ == 0) {
    runChild(plan, setup);
  }
  setup.awaitStart(child_, binary.string() + " in a terminal in " + plan.workingDirectory);
  if (plan.jobControl) {
    close(commands[0]);
    close(events[1]);
    setFlag(shellEvents_, F_SETFL, F_GETFL, O_NONBLOCK);
    waitForJob([this] { return jobGroup_ > 0; }, kPatience);
  }
}

PtyRun::~PtyRun() {
  if (!ended_) {
    killEverything();
    reap(true);
  }
  for (const int fd : {master_, slave_, shellCommands_, shellEvents_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  if (nullInput_ >= 0) {
    close(nullInput_);
  }
}

bool PtyRun::readAvailable(milliseconds wait) {
  pollfd readable{master_, POLLIN, 0};
  // A wait worked out from a deadline that has just passed comes out
  // negative, which poll takes as "for ever".
  poll(&readable, 1, static_cast<int>(std::max(wait.count(), milliseconds::rep{0})));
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
  ended_ = test_support::reap(child_, block, ending_);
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
  const int stopsBefore = stops_;
  while (!ended_) {
    if (stops_ > stopsBefore) {
      ending_.stopSignal = lastStopSignal_;
      killEverything();
      reap(true);
      break;
    }
    if (Clock::now() > deadline) {
      ending_.timedOut = true;
      killEverything();
      reap(true);
      break;
    }
    readAvailable(kReadSlice);
    readJobEvents();
    reap(false);
  }
  while (readAvailable(milliseconds(0))) {
  }
  return ending_;
}

void writeEverything(int fd, std::string_view bytes, const char *what) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      throwSystemError(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void PtyRun::type(std::string_view keys) const {
  writeEverything(master_, keys, "typing into the terminal");
}

void PtyRun::sendSignal(int signalNumber) const {
  if (ended_) {
    return;
  }
  if (jobGroup_ > 0) {
    kill(-jobGroup_, signalNumber);
    return;
  }
  kill(child_, signalNumber);
}

void PtyRun::killEverything() {
  if (jobGroup_ > 0) {
    kill(-jobGroup_, SIGKILL);
  }
  test_support::killGroup(child_);
}

void PtyRun::resize(TerminalSize size) {
  while (readAvailable(milliseconds(0))) {
  }
  screen_.resize(size.rows, size.columns);
  winsize window{};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  if (ioctl(master_, TIOCSWINSZ, &window) != 0) {
    throwSystemError("TIOCSWINSZ");
  }
  sendSignal(SIGWINCH);
}

void PtyRun::readJobEvents() {
  if (shellEvents_ < 0) {
    return;
  }
  JobEvent event;
  while (read(shellEvents_, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
    switch (event.kind) {
    case kJobStarted:
      jobGroup_ = event.value;
      break;
    case kJobStopped:
      ++stops_;
      stopped_ = true;
      lastStopSignal_ = event.value;
      break;
    case kJobContinued:
      ++continues_;
      stopped_ = false;
      break;
    case kCommandDone:
      ++commandsDone_;
      break;
    default:
      break;
    }
  }
}

bool PtyRun::waitForJob(const std::function<bool()> &condition, milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    readJobEvents();
    if (condition()) {
      // What the job wrote before it stopped or went on is in the
      // terminal by now.
      while (readAvailable(milliseconds(0))) {
      }
      return true;
    }
    reap(false);
    if (ended_ || Clock::now() > deadline) {
      return false;
    }
    readAvailable(kReadSlice);
  }
}

int PtyRun::waitForStop(milliseconds patience) {
  return waitForJob([this] { return stopped_; }, patience) ? lastStopSignal_ : 0;
}

bool PtyRun::waitForContinue(milliseconds patience) {
  return waitForJob([this] { return !stopped_; }, patience);
}

namespace {

// The state letter of /proc/PID/stat ('T' for stopped), or '\0'.
char processState(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '\0' : line[nameEnd + 2];
}

} // namespace

bool PtyRun::staysStopped(milliseconds patience) {
  if (jobGroup_ <= 0 || processState(jobGroup_) != 'T') {
    return false;
  }
  readFor(patience);
  return processState(jobGroup_) == 'T';
}

void PtyRun::resumeInForeground() {
  const int done = commandsDone_;
  const char command = kGiveForeground;
  if (write(shellCommands_, &command, 1) != 1) {
    throwSystemError("asking the shell for fg");
  }
  if (!waitForJob([this, done] { return commandsDone_ > done; }, kPatience)) {
    throw std::runtime_error("the shell did not give the job the foreground");
  }
  sendSignal(SIGCONT);
}

void PtyRun::resumeInBackground() const {
  sendSignal(SIGCONT);
}

bool PtyRun::isRunning() {
  reap(false);
  return !ended_;
}

std::string PtyRun::redirectedOutput() const {
  return outputFile_ ? outputFile_->contents() : std::string();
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
