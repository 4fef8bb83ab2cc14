// How the signal handlers of the session hand the terminal over: each of
// these is async-signal-safe and works from the background without being
// stopped for it.
#pragma once

#include <csignal>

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

// Gives the terminal back as at the end, before the program ends or stops
// by a signal.
void giveBackTerminalFromSignal() noexcept;
// Takes the terminal again after a stop, but only in its foreground: from
// the background it is left to the shell.
void takeBackTerminalFromSignal() noexcept;
// Keeps the bottom row out of scrolling at the terminal's new size.
void followResizeFromSignal() noexcept;

} // namespace tagshift::runtime::posix
