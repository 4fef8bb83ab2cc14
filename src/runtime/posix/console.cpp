#include "runtime/console.h"

#include "runtime/cp437.h"
#include "runtime/posix/retry_on_interrupt.h"
#include "runtime/posix/terminal_hand_over.h"
#include "runtime/terminal_codes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace posix {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kDefaultRows = 25;

sigset_t signalSet(std::initializer_list<int> numbers) noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : numbers) {
    sigaddset(&set, number);
  }
  return set;
}

// The handlers that write to the terminal in the middle of a run: held
// while the program writes, so that their bytes never land inside a
// sequence or a character of its own.
sigset_t screenSignals() noexcept {
  return signalSet({SIGTSTP, SIGCONT, SIGWINCH});
}
// Held while the program changes what the handlers read.
sigset_t handOverSignals() noexcept {
  sigset_t set = screenSignals();
  addEndingSignals(set);
  return set;
}

// A handler's calls must leave errno as the code it interrupted had it.
class KeptErrno {
public:
  KeptErrno() noexcept : saved_(errno) {}
  ~KeptErrno() { errno = saved_; }
  KeptErrno(const KeptErrno &) = delete;
  KeptErrno &operator=(const KeptErrno &) = delete;

private:
  int saved_;
};

// A failing or closed standard output must never stop the program.
void writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t count = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (count <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

int terminalRows(int fd) noexcept {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    return size.ws_row;
  }
  return kDefaultRows;
}

bool inForeground(int fd) noexcept {
  return tcgetpgrp(fd) == getpgrp();
}

void setMode(int fd, const termios &mode) noexcept {
  tcsetattr(fd, TCSANOW, &mode);
}

// Keys typed during the run are not echoed over the screen but wait for
// the shell; Ctrl-C and Ctrl-\ are ignored, but would still make the
// terminal throw away output it has not shown yet (the last line end and
// colour change, or "Done!").
termios ownMode(termios mode) noexcept {
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  mode.c_lflag |= NOFLSH;
  return mode;
}

termios keyWaitMode(termios mode, sig_atomic_t keyWait) noexcept {
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  // The rest of an escape sequence or of a UTF-8 character follows at once.
  const bool restOfSequence = keyWait == TerminalHandOver::kReadingSequence;
  mode.c_cc[VMIN] = restOfSequence ? 0 : 1;
  mode.c_cc[VTIME] = restOfSequence ? 1 : 0;
  return mode;
}

// Standard output when it is the terminal; else the controlling terminal,
// opened for the console's own use, or none.
int openControlFd(bool textIsTerminal, bool &opened) noexcept {
  opened = false;
  if (textIsTerminal) {
    return kStandardOutput;
  }
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  opened = fd >= 0;
  return fd;
}

} // namespace

// Blocks the signals for as long as it lives, when asked to at all.
class TerminalHandOver::SignalBlock {
public:
  explicit SignalBlock(const sigset_t &signals, bool when = true) noexcept : active_(when) {
    if (active_) {
      sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
  }
  ~SignalBlock() {
    if (active_) {
      sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
  }
  SignalBlock(const SignalBlock &) = delete;
  SignalBlock &operator=(const SignalBlock &) = delete;

private:
  bool active_;
  sigset_t previous_{};
};

constinit TerminalHandOver TerminalHandOver::instance_;

// Without a terminal to send control sequences to, the handlers write
// nothing, so there is nothing to keep apart from the program's writes.
bool TerminalHandOver::writesControls() const noexcept {
  return controlFd_ >= 0 && controls_ != 0;
}

bool TerminalHandOver::take(terminal::Manners manners) {
  const bool textIsTerminal = isatty(kStandardOutput) == 1;
  bool opened = false;
  const int controlFd = openControlFd(textIsTerminal, opened);
  if (controlFd < 0) {
    return false;
  }
  const SignalBlock block(handOverSignals());
  controlFd_ = controlFd;
  textIsTerminal_ = textIsTerminal ? 1 : 0;
  controls_ = manners.controls ? 1 : 0;
  // A colour set on the terminal stays for whoever writes there next: with
  // the texts elsewhere (a pipe into another program, say) it would colour
  // that program's text and none of the program's own.
  colours_ = manners.colours && textIsTerminal ? 1 : 0;
  takeModes();
  screenTaken_ = 1;
  // Setting the region homes the cursor; the screen is cleared next anyway.
  std::string takeOver(terminal::kHideCursor);
  if (textIsTerminal) {
    regionRows_ = terminalRows(controlFd);
    takeOver += terminal::scrollRegionAboveBottomRow(regionRows_);
  }
  if (colours_ != 0) {
    takeOver += terminal::colours(foreground_, background_);
  }
  writeControl(takeOver);
  return opened;
}

// From the background a change of modes would raise SIGTTOU and stop the
// program in the middle of giving the terminal back; with the signal held
// the terminal lets it through.
void TerminalHandOver::giveBack() noexcept {
  const KeptErrno keptErrno;
  const SignalBlock block(signalSet({SIGTTOU}));
  giveBackKeyboardMode();
  giveBackModes();
  giveBackScreen();
}

void TerminalHandOver::giveBackForGood(bool closeControlFd) {
  const SignalBlock block(handOverSignals());
  const int controlFd = controlFd_;
  giveBack();
  controlFd_ = -1;
  if (closeControlFd) {
    ::close(controlFd);
  }
}

void TerminalHandOver::takeAgain() noexcept {
  const KeptErrno keptErrno;
  if (controlFd_ >= 0 && inForeground(controlFd_)) {
    takeModes();
    takeKeyboardAgain();
    takeScreen();
  }
}

void TerminalHandOver::followResize() noexcept {
  const KeptErrno keptErrno;
  if (!writesControls() || screenTaken_ == 0 || textIsTerminal_ == 0) {
    return;
  }
  // A notice without a new size (a multiplexer attached again, or the
  // kernel's and a sender's notices of one resize taken one by one) must
  // leave the screen alone: setting the region again would scroll it.
  const int rows = terminalRows(controlFd_);
  if (rows == regionRows_) {
    return;
  }
  regionRows_ = rows;
  terminal::ControlBytes bytes;
  terminal::appendScrollRegionKeepingCursor(bytes, rows);
  writeAll(controlFd_, bytes.view());
}

void TerminalHandOver::clearScreen() {
  std::string bytes;
  if (colours_ != 0) {
    bytes = terminal::colours(foreground_, background_);
  }
  const SignalBlock block(screenSignals(), writesControls());
  writeControl(bytes + std::string(terminal::kClearScreen));
}

void TerminalHandOver::setColours(int foreground, int background) {
  const SignalBlock block(screenSignals(), writesControls());
  foreground_ = foreground;
  background_ = background;
  if (colours_ != 0) {
    writeControl(terminal::colours(foreground_, background_));
  }
}

void TerminalHandOver::writeText(std::string_view text, std::string_view lineEnd) {
  const SignalBlock block(screenSignals(), writesControls());
  if (textIsTerminal_ != 0) {
    writeAll(kStandardOutput, cp437GlyphsToUtf8(text));
  } else {
    writeAll(kStandardOutput, text);
  }
  writeAll(kStandardOutput, lineEnd);
}

// In the background the change stops the program (SIGTTOU) until it is in
// the foreground again, where the key can be typed, and is made then. False
// when no key can ever come: the terminal refuses the change (EIO) once it
// has hung up, and from a process group that is orphaned, as one started
// by "(tagshift LF NAME &)" is, which no shell can bring to the foreground;
// the system would discard a stop for it. The ending signals are not held
// here: a stop in the background must not keep them from ending the
// program.
bool TerminalHandOver::takeKeyboard(KeyWait keyWait) {
  if (keyWait_ == kNoKeyWait && !recordKeyboardMode()) {
    return false;
  }
  const SignalBlock block(screenSignals());
  keyWait_ = keyWait;
  const termios raw = keyWaitMode(keyboardMode_, keyWait);
  if (tcsetattr(kStandardInput, TCSANOW, &raw) == 0) {
    keyboardRaw_ = 1;
    return true;
  }
  return errno != EIO;
}

bool TerminalHandOver::recordKeyboardMode() {
  const SignalBlock block(handOverSignals());
  termios keyboard{};
  if (tcgetattr(kStandardInput, &keyboard) != 0) {
    return false;
  }
  keyboardMode_ = keyboard;
  return true;
}

void TerminalHandOver::giveBackKeyboard() {
  const SignalBlock block(handOverSignals());
  const SignalBlock fromTheBackgroundToo(signalSet({SIGTTOU}));
  giveBackKeyboardMode();
  keyWait_ = kNoKeyWait;
}

// Only in the foreground: changing the modes from the background would
// stop the program, and they belong to the foreground job. Only with the
// texts on the terminal, too: otherwise the program never reads the
// keyboard, and another program of the job may be using the terminal
// meanwhile (a pager reading the texts from a pipe), which takes the modes
// as it finds them and puts them back when it ends; changed under it and
// put back at the end, they would leave it, and the shell after it, with
// the wrong ones.
void TerminalHandOver::takeModes() noexcept {
  const int fd = controlFd_;
  termios found{};
  if (fd < 0 || textIsTerminal_ == 0 || modesTaken_ != 0 || !inForeground(fd) ||
      tcgetattr(fd, &found) != 0) {
    return;
  }
  foundMode_ = found;
  const termios own = ownMode(found);
  if (tcsetattr(fd, TCSANOW, &own) == 0) {
    modesTaken_ = 1;
  }
}

// Puts the keyboard into the key wait's mode again, from the mode it has.
void TerminalHandOver::takeKeyboardAgain() noexcept {
  termios keyboard{};
  if (keyWait_ == kNoKeyWait || keyboardRaw_ != 0 || tcgetattr(kStandardInput, &keyboard) != 0) {
    return;
  }
  keyboardMode_ = keyboard;
  const termios raw = keyWaitMode(keyboard, keyWait_);
  if (tcsetattr(kStandardInput, TCSANOW, &raw) == 0) {
    keyboardRaw_ = 1;
  }
}

void TerminalHandOver::appendColours(terminal::ControlBytes &bytes) const noexcept {
  if (colours_ != 0) {
    terminal::appendColours(bytes, foreground_, background_);
  }
}

void TerminalHandOver::takeScreen() noexcept {
  if (screenTaken_ != 0 || controlFd_ < 0) {
    return;
  }
  screenTaken_ = 1;
  if (controls_ == 0) {
    return;
  }
  terminal::ControlBytes bytes;
  bytes.append(terminal::kHideCursor);
  if (textIsTerminal_ != 0) {
    regionRows_ = terminalRows(controlFd_);
    terminal::appendScrollRegionKeepingCursor(bytes, regionRows_);
  }
  appendColours(bytes);
  writeAll(controlFd_, bytes.view());
}

void TerminalHandOver::giveBackKeyboardMode() noexcept {
  if (keyboardRaw_ != 0) {
    setMode(kStandardInput, keyboardMode_);
    keyboardRaw_ = 0;
  }
}

void TerminalHandOver::giveBackModes() noexcept {
  if (modesTaken_ != 0) {
    setMode(controlFd_, foundMode_);
    modesTaken_ = 0;
  }
}

void TerminalHandOver::giveBackScreen() noexcept {
  if (screenTaken_ == 0) {
    return;
  }
  screenTaken_ = 0;
  if (controls_ == 0) {
    return;
  }
  terminal::ControlBytes bytes;
  bytes.append(terminal::kShowCursor);
  if (textIsTerminal_ != 0) {
    bytes.append(terminal::kResetScrollRegion);
  }
  if (colours_ != 0) {
    bytes.append(terminal::kDefaultColours);
  }
  writeAll(controlFd_, bytes.view());
}

// While the terminal is handed back (after a stop, until the program is in
// the foreground again) it is left alone; the colours are set again when
// it is taken back.
void TerminalHandOver::writeControl(std::string_view bytes) const noexcept {
  if (writesControls() && screenTaken_ != 0) {
    writeAll(controlFd_, bytes);
  }
}

} // namespace posix

namespace {

using posix::kStandardInput;
using posix::TerminalHandOver;

constexpr char kEscape = '\x1b';

void pauseBriefly() {
  timespec remaining{0, 500'000'000};
  posix::retryOnInterrupt([&] { return nanosleep(&remaining, &remaining); });
}

// A read of the terminal from the background fails rather than stopping
// the program, since the session holds SIGTTIN; setting the key wait's mode
// again stops it instead, and it reads again once it is in the foreground.
// Where SIGTTOU is ignored or held nothing stops it, and where its process
// group is orphaned nothing brings it to the foreground: the read fails.
bool stopForTheTerminal(TerminalHandOver &handOver) {
  return !posix::inForeground(kStandardInput) && handOver.takeKeyboard(handOver.keyWait()) &&
         posix::inForeground(kStandardInput);
}

ssize_t readKeyByte(TerminalHandOver &handOver, char &byte) {
  for (;;) {
    const ssize_t count = posix::retryOnInterrupt([&] { return ::read(kStandardInput, &byte, 1); });
    if (count >= 0 || errno != EIO || !stopForTheTerminal(handOver)) {
      return count;
    }
  }
}

bool startsSequence(char byte) {
  return byte == kEscape || static_cast<unsigned char>(byte) >= 0xC0;
}

// One key press: its first byte, then the rest of its escape sequence or
// UTF-8 character, if any.
void readKey(TerminalHandOver &handOver) {
  char byte = 0;
  if (readKeyByte(handOver, byte) == 1 && startsSequence(byte) &&
      handOver.takeKeyboard(TerminalHandOver::kReadingSequence)) {
    while (readKeyByte(handOver, byte) == 1) {
    }
  }
}

} // namespace

Console::Console() {
  ownsControlDevice_ = TerminalHandOver::instance().take(
      terminal::mannersFor(std::getenv("TERM"), std::getenv("NO_COLOR")));
}

Console::~Console() {
  TerminalHandOver::instance().giveBackForGood(ownsControlDevice_);
}

void Console::clear() {
  TerminalHandOver::instance().clearScreen();
}

void Console::setColours(PcColour foreground) {
  setColours(foreground, static_cast<PcColour>(TerminalHandOver::instance().background()));
}

void Console::setColours(PcColour foreground, PcColour background) {
  TerminalHandOver::instance().setColours(static_cast<int>(foreground) & 15,
                                          static_cast<int>(background) & 7);
}

void Console::write(std::string_view text) {
  TerminalHandOver::instance().writeText(text);
}

void Console::writeLine(std::string_view text) {
  TerminalHandOver::instance().writeText(text, terminal::kLineEnd);
}

bool Console::canWaitForKey() const {
  return isatty(kStandardInput) == 1 && isatty(posix::kStandardOutput) == 1;
}

// Echo is off already in the foreground, so keys typed during the pause do
// not show behind the prompt; they are discarded with the others after it.
// A wait that no key can end ends at once, as after a key.
void Console::waitForKey() {
  TerminalHandOver &handOver = TerminalHandOver::instance();
  if (handOver.takeKeyboard(TerminalHandOver::kWaitingForKey)) {
    pauseBriefly();
    tcflush(kStandardInput, TCIFLUSH);
    readKey(handOver);
  }
  handOver.giveBackKeyboard();
}

// A terminal always has the shell that started the program behind it.
bool waitForKeyBeforeClosing(std::string_view /*prompt*/) {
  return false;
}

} // namespace tagshift::runtime
