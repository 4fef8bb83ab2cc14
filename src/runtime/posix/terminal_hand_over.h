// How the signal handlers of the session hand the terminal over: each of
// these is async-signal-safe and works from the background without being
// stopped for it.
#pragma once

namespace tagshift::runtime::posix {

// Gives the terminal back as at the end, before the program ends or stops
// by a signal.
void giveBackTerminalFromSignal() noexcept;
// Takes the terminal again after a stop, but only in its foreground: from
// the background it is left to the shell.
void takeBackTerminalFromSignal() noexcept;
// Keeps the bottom row out of scrolling at the terminal's new size.
void followResizeFromSignal() noexcept;

} // namespace tagshift::runtime::posix
