// What the program takes from its terminal, held in one place: the
// terminal's modes, the screen (cursor, scrolling region, colours) and the
// key wait's keyboard. The console takes them at its start and gives them
// back at its end; the session's signal handlers give them back before a
// stop or an ending signal and take them again after a stop.
#pragma once

#include "runtime/terminal_codes.h"

#include <csignal>
#include <string_view>
#include <termios.h>

namespace tagshift::runtime::posix {

// The signals that end the program by default and that it can catch, but
// for the real-time ones (SIGRTMIN to SIGRTMAX, which are not constants):
// each gives the terminal back before the program ends by it. Ctrl-C,
// Ctrl-\, a broken pipe and a file-size limit are ignored instead.
inline constexpr int kEndingSignals[] = {
    SIGHUP,    SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
    SIGPWR,    SIGSYS,  SIGTRAP, SIGABRT, SIGILL,  SIGFPE,    SIGBUS,  SIGSEGV,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Adds every ending signal, the real-time ones included, to `set`.
void addEndingSignals(sigset_t &set) noexcept;

// A signal handler may call giveBack, takeAgain and followResize, and
// nothing else: they make only async-signal-safe calls, keep errno, wait
// for no lock and work from the background without being stopped for it.
// Every other member changes what they read only while it holds the
// signals whose handlers read it, so that a handler never finds half a
// change, nor writes its bytes inside a sequence or a character of the
// program's own.
class TerminalHandOver {
public:
  enum KeyWait : sig_atomic_t {
    kNoKeyWait = 0,
    kWaitingForKey = 1,  // for the first byte of a key
    kReadingSequence = 2 // for the rest of its escape sequence, if any
  };

  // The process's one terminal, which the console and the handlers share.
  static TerminalHandOver &instance() noexcept { return instance_; }

  TerminalHandOver(const TerminalHandOver &) = delete;
  TerminalHandOver &operator=(const TerminalHandOver &) = delete;

  // Takes the terminal at the console's start: standard output when it is
  // the terminal, else the controlling terminal, opened for clearing and
  // the cursor; the modes only with the texts on the terminal and in its
  // foreground. `manners` says which control sequences it gets. Whether
  // it opened the controlling terminal, for giveBackForGood to close.
  bool take(terminal::Manners manners);
  // Gives back all that was taken: the keyboard's and the terminal's modes
  // as found, the cursor shown, the whole screen scrolling, the terminal's
  // own colours. The colours stay known, to be set again by takeAgain.
  void giveBack() noexcept;
  // The console's end: gives everything back, closes the controlling
  // terminal if take opened it, and leaves nothing for a later signal to
  // take again.
  void giveBackForGood(bool closeControlFd);
  // After a stop, takes again what was given back, but only in the
  // terminal's foreground: from the background it is left to the shell.
  void takeAgain() noexcept;
  // Keeps the bottom row out of scrolling at the terminal's new size.
  void followResize() noexcept;

  // The console's output, kept apart from the handlers' bytes.
  void clearScreen();
  void setColours(int foreground, int background);
  int background() const noexcept { return background_; }
  void writeText(std::string_view text, std::string_view lineEnd = {});

  // The key wait's raw keyboard: taken for `keyWait`, from the mode found
  // when the wait began. False when no key can ever come: the terminal has
  // hung up, or the process group is orphaned.
  bool takeKeyboard(KeyWait keyWait);
  KeyWait keyWait() const noexcept { return static_cast<KeyWait>(keyWait_); }
  void giveBackKeyboard();

private:
  class SignalBlock;

  constexpr TerminalHandOver() = default;

  bool writesControls() const noexcept;
  bool recordKeyboardMode();
  void takeModes() noexcept;
  void takeKeyboardAgain() noexcept;
  void takeScreen() noexcept;
  void giveBackKeyboardMode() noexcept;
  void giveBackModes() noexcept;
  void giveBackScreen() noexcept;
  void appendColours(terminal::ControlBytes &bytes) const noexcept;
  void writeControl(std::string_view bytes) const noexcept;

  static TerminalHandOver instance_;

  volatile sig_atomic_t controlFd_ = -1; // where clearing, colours and the cursor go
  volatile sig_atomic_t textIsTerminal_ = 0;
  volatile sig_atomic_t controls_ = 0;
  volatile sig_atomic_t colours_ = 0;
  volatile sig_atomic_t foreground_ = 7; // the PC's normal colours
  volatile sig_atomic_t background_ = 0;
  // The cursor hidden, the bottom row out of scrolling, the colours set.
  volatile sig_atomic_t screenTaken_ = 0;
  // The terminal's rows when the bottom row was last kept out of scrolling.
  volatile sig_atomic_t regionRows_ = 0;
  // Echo off and NOFLSH on; foundMode_ is what they replaced.
  volatile sig_atomic_t modesTaken_ = 0;
  termios foundMode_{};
  // The key wait's raw keyboard; keyboardMode_ is what it replaced.
  volatile sig_atomic_t keyWait_ = kNoKeyWait;
  volatile sig_atomic_t keyboardRaw_ = 0;
  termios keyboardMode_{};
};

} // namespace tagshift::runtime::posix
