#include "runtime/session.h"

#include "runtime/posix/terminal_hand_over.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

// Ctrl-C and Ctrl-\ as the run found them, put back at its end.
struct sigaction gInterruptAction {};
struct sigaction gQuitAction {};

constexpr int kHandledSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH, SIGTERM, SIGHUP};

void ignore(int signalNumber, struct sigaction *previous) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, previous);
}

// Restores the terminal, then lets the signal end the program as it would
// have: the handler is reset on entry and the signal stays blocked until the
// handler returns.
void endBySignal(int signalNumber) {
  posix::giveBackTerminalFromSignal();
  raise(signalNumber);
}

// Gives the terminal back, then stops as the signal would have. Once the
// program goes on, it takes the terminal again if it is in the foreground;
// so it does too when the stop was not allowed (an orphaned process group).
void stopBySignal(int signalNumber) {
  const int savedErrno = errno;
  posix::giveBackTerminalFromSignal();
  struct sigaction defaultAction {};
  struct sigaction ours {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, &ours);
  raise(signalNumber); // pending while the handler blocks it
  sigset_t stopSignal;
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, signalNumber);
  sigset_t handlerMask;
  sigprocmask(SIG_UNBLOCK, &stopSignal, &handlerMask); // stops here
  sigprocmask(SIG_SETMASK, &handlerMask, nullptr);
  sigaction(signalNumber, &ours, nullptr);
  posix::takeBackTerminalFromSignal();
  errno = savedErrno;
}

void goOn(int /*signalNumber*/) {
  posix::takeBackTerminalFromSignal();
}

void followResize(int /*signalNumber*/) {
  posix::followResizeFromSignal();
}

// No handler runs inside another: each of them holds all of these.
void handle(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (const int handled : kHandledSignals) {
    sigaddset(&action.sa_mask, handled);
  }
  sigaction(signalNumber, &action, nullptr);
}

bool startedIgnored(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  return current.sa_handler == SIG_IGN; // under nohup or the like: stays ignored
}

void handleUnlessIgnored(int signalNumber, void (*handler)(int), int flags) {
  if (!startedIgnored(signalNumber)) {
    handle(signalNumber, handler, flags);
  }
}

// A standard descriptor that was closed at start would be the next file
// opened: the destination, say, which console texts would then land in.
void keepStandardDescriptorsTaken() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) != fd) {
      return;
    }
  }
}

} // namespace

Session::Session() {
  keepStandardDescriptorsTaken();
  ignore(SIGINT, &gInterruptAction);
  ignore(SIGQUIT, &gQuitAction);
  ignore(SIGPIPE, nullptr);
  ignore(SIGXFSZ, nullptr);
  handleUnlessIgnored(SIGTERM, endBySignal, SA_RESETHAND);
  handleUnlessIgnored(SIGHUP, endBySignal, SA_RESETHAND);
  // Interrupted reads and writes of the files go on after a stop or resize.
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    handleUnlessIgnored(stop, stopBySignal, SA_RESTART);
  }
  handle(SIGCONT, goOn, SA_RESTART);
  handle(SIGWINCH, followResize, SA_RESTART);
}

Session::~Session() {
  sigaction(SIGINT, &gInterruptAction, nullptr);
  sigaction(SIGQUIT, &gQuitAction, nullptr);
}

} // namespace tagshift::runtime
