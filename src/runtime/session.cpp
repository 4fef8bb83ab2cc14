#include "runtime/session.h"

#include "runtime/console.h"

#include <fcntl.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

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
  Console::restoreTerminalFromSignal();
  raise(signalNumber);
}

void restoreTerminalOn(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  if (current.sa_handler == SIG_IGN) {
    return; // started under nohup or the like: stays ignored
  }
  struct sigaction action {};
  action.sa_handler = endBySignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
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
  ignore(SIGINT, &interruptAction_);
  ignore(SIGQUIT, &quitAction_);
  ignore(SIGPIPE, nullptr);
  ignore(SIGXFSZ, nullptr);
  restoreTerminalOn(SIGTERM);
  restoreTerminalOn(SIGHUP);
}

Session::~Session() {
  sigaction(SIGINT, &interruptAction_, nullptr);
  sigaction(SIGQUIT, &quitAction_, nullptr);
}

} // namespace tagshift::runtime
