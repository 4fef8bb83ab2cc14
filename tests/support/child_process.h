// What the test runners share to run the program in a child process: how
// the child ended, which step of its setup failed if it never became the
// program, and a file to collect what it writes.
#pragma once

#include <ostream>
#include <string>
#include <sys/types.h>

namespace tagshift::test_support {

// A child that could not be set up ends with this status.
inline constexpr int kChildSetupFailed = 125;

// How a child process ended.
struct Ending {
  bool exited = false;
  int exitStatus = -1;       // valid when exited
  int terminatingSignal = 0; // valid when ended by a signal
  bool timedOut = false;     // killed because it did not end in time
};

// Records in `ending` how the child ended, from its wait status; timedOut
// stays as it is.
void recordEnding(int waitStatus, Ending &ending);
// "exit status 3", "ended by signal 15", with "timed out, " before it.
std::ostream &operator<<(std::ostream &out, const Ending &ending);

[[noreturn]] void throwSystemError(const char *what);

// Whether the child has ended, waiting for it when `block`; if it has, its
// end is recorded in `ending`.
bool reap(pid_t child, bool block, Ending &ending);
// Kills the child and the process group it leads.
void killGroup(pid_t child);

// An unnamed file under the temporary folder that a child writes into and
// the test reads back; unlike a pipe it never blocks a program that writes
// a lot.
class AnonymousFile {
public:
  AnonymousFile();
  ~AnonymousFile();
  AnonymousFile(const AnonymousFile &) = delete;
  AnonymousFile &operator=(const AnonymousFile &) = delete;

  int fd() const { return fd_; }
  std::string contents() const;

private:
  int fd_ = -1;
};

// The channel on which a child says which step of its setup failed, so that
// a broken setup reads as such and not as the program's exit status. Made
// before fork; the exec of the program closes it.
class ChildSetup {
public:
  ChildSetup();
  ~ChildSetup();
  ChildSetup(const ChildSetup &) = delete;
  ChildSetup &operator=(const ChildSetup &) = delete;

  // In the child: sends the step with errno and ends the child with
  // kChildSetupFailed. Async-signal-safe.
  [[noreturn]] void fail(const char *step) const noexcept;
  // In the child: closes every descriptor from `first` on but the
  // channel's own, which the exec closes. Async-signal-safe.
  void closeDescriptorsFrom(int first) const noexcept;
  // In a child that forks the program and does not exec itself: lets the
  // program's exec alone tell that it started. Async-signal-safe.
  void leaveToGrandchild() const noexcept;
  // In the test, after fork: waits until the program has started. When a
  // step failed, kills and reaps the child and throws a std::runtime_error that names
  // `what` was started, the step and its cause.
  void awaitStart(pid_t child, const std::string &what);

private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

} // namespace tagshift::test_support
