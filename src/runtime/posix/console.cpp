#include "runtime/console.h"

#include "runtime/cp437.h"
#include "runtime/posix/terminal_hand_over.h"
#include "runtime/terminal_codes.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kDefaultRows = 25;
constexpr char kEscape = '\x1b';

enum KeyWait : sig_atomic_t {
  kNoKeyWait = 0,
  kWaitingForKey = 1,  // for the first byte of a key
  kReadingSequence = 2 // for the rest of its escape sequence, if any
};

// The terminal as the console holds it. The signal handlers read it to
// give the terminal back and to take it again; the program changes it only
// while those signals are held.
struct TerminalHold {
  volatile sig_atomic_t controlFd = -1; // where clearing, colours and the cursor go
  volatile sig_atomic_t textIsTerminal = 0;
  volatile sig_atomic_t controls = 0;
  volatile sig_atomic_t colours = 0;
  volatile sig_atomic_t foreground = static_cast<int>(Console::kNormalForeground);
  volatile sig_atomic_t background = static_cast<int>(Console::kNormalBackground);
  // The cursor hidden, the bottom row out of scrolling, the colours set.
  volatile sig_atomic_t screenTaken = 0;
  // Echo off and NOFLSH on; foundMode is what they replaced.
  volatile sig_atomic_t modesTaken = 0;
  termios foundMode{};
  // The key wait's raw keyboard; keyboardMode is what it replaced.
  volatile sig_atomic_t keyWait = kNoKeyWait;
  volatile sig_atomic_t keyboardRaw = 0;
  termios keyboardMode{};
};
TerminalHold gHold;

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
sigset_t holdSignals() noexcept {
  sigset_t set = screenSignals();
  posix::addEndingSignals(set);
  return set;
}

class HeldSignals {
public:
  explicit HeldSignals(const sigset_t &signals) noexcept {
    sigprocmask(SIG_BLOCK, &signals, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals &) = delete;
  HeldSignals &operator=(const HeldSignals &) = delete;

private:
  sigset_t previous_{};
};

// Held while the program writes, when the handlers would write to the
// terminal too; without a terminal to send control sequences to, there is
// nothing to keep apart.
class WritingHeld {
public:
  WritingHeld() noexcept {
    if (gHold.controlFd >= 0 && gHold.controls != 0) {
      held_.emplace(screenSignals());
    }
  }

private:
  std::optional<HeldSignals> held_;
};

// A failing or closed standard output must never stop the program.
void writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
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
  const bool restOfSequence = keyWait == kReadingSequence;
  mode.c_cc[VMIN] = restOfSequence ? 0 : 1;
  mode.c_cc[VTIME] = restOfSequence ? 1 : 0;
  return mode;
}

// Only in the foreground: changing the modes from the background would
// stop the program, and they belong to the foreground job.
void takeModes() noexcept {
  const int fd = gHold.controlFd;
  termios found{};
  if (fd < 0 || gHold.modesTaken != 0 || !inForeground(fd) || tcgetattr(fd, &found) != 0) {
    return;
  }
  gHold.foundMode = found;
  const termios own = ownMode(found);
  if (tcsetattr(fd, TCSANOW, &own) == 0) {
    gHold.modesTaken = 1;
  }
}

// Puts the keyboard into the key wait's mode again, from the mode it has.
void takeKeyboard() noexcept {
  termios keyboard{};
  if (gHold.keyWait == kNoKeyWait || gHold.keyboardRaw != 0 ||
      tcgetattr(kStandardInput, &keyboard) != 0) {
    return;
  }
  gHold.keyboardMode = keyboard;
  const termios raw = keyWaitMode(keyboard, gHold.keyWait);
  if (tcsetattr(kStandardInput, TCSANOW, &raw) == 0) {
    gHold.keyboardRaw = 1;
  }
}

void appendColours(terminal::ControlBytes &bytes) noexcept {
  if (gHold.colours != 0) {
    terminal::appendColours(bytes, gHold.foreground, gHold.background);
  }
}

void takeScreen() noexcept {
  if (gHold.screenTaken != 0 || gHold.controlFd < 0) {
    return;
  }
  gHold.screenTaken = 1;
  if (gHold.controls == 0) {
    return;
  }
  terminal::ControlBytes bytes;
  bytes.append(terminal::kHideCursor);
  if (gHold.textIsTerminal != 0) {
    terminal::appendScrollRegionKeepingCursor(bytes, terminalRows(gHold.controlFd));
  }
  appendColours(bytes);
  writeAll(gHold.controlFd, bytes.view());
}

void giveBackKeyboard() noexcept {
  if (gHold.keyboardRaw != 0) {
    setMode(kStandardInput, gHold.keyboardMode);
    gHold.keyboardRaw = 0;
  }
}

void giveBackModes() noexcept {
  if (gHold.modesTaken != 0) {
    setMode(gHold.controlFd, gHold.foundMode);
    gHold.modesTaken = 0;
  }
}

void giveBackScreen() noexcept {
  if (gHold.screenTaken == 0) {
    return;
  }
  gHold.screenTaken = 0;
  if (gHold.controls == 0) {
    return;
  }
  terminal::ControlBytes bytes;
  bytes.append(terminal::kShowCursor);
  if (gHold.textIsTerminal != 0) {
    bytes.append(terminal::kResetScrollRegion);
  }
  if (gHold.colours != 0) {
    bytes.append(terminal::kDefaultColours);
  }
  writeAll(gHold.controlFd, bytes.view());
}

// From the background a change of modes would raise SIGTTOU and stop the
// program in the middle of giving the terminal back; with the signal held
// the terminal lets it through.
void giveBackTerminal() noexcept {
  const HeldSignals held(signalSet({SIGTTOU}));
  giveBackKeyboard();
  giveBackModes();
  giveBackScreen();
}

// The ending signals are not held here: a stop in the background must not
// keep them from ending the program.
void setKeyWait(sig_atomic_t keyWait) {
  const HeldSignals held(screenSignals());
  gHold.keyWait = keyWait;
  const termios raw = keyWaitMode(gHold.keyboardMode, keyWait);
  // In the background this stops the program (SIGTTOU) until it is in the
  // foreground again, where the key can be typed.
  if (tcsetattr(kStandardInput, TCSANOW, &raw) == 0) {
    gHold.keyboardRaw = 1;
  }
}

void endKeyWait() {
  const HeldSignals held(holdSignals());
  const HeldSignals fromTheBackgroundToo(signalSet({SIGTTOU}));
  giveBackKeyboard();
  gHold.keyWait = kNoKeyWait;
}

// While the terminal is handed back (after a stop, until the program is in
// the foreground again) it is left alone; the colours are set again when
// it is taken back.
void writeControl(std::string_view bytes) noexcept {
  if (gHold.controlFd >= 0 && gHold.controls != 0 && gHold.screenTaken != 0) {
    writeAll(gHold.controlFd, bytes);
  }
}

void writeText(std::string_view text) {
  if (gHold.textIsTerminal != 0) {
    writeAll(kStandardOutput, cp437GlyphsToUtf8(text));
    return;
  }
  writeAll(kStandardOutput, text);
}

void pauseBriefly() {
  timespec remaining{0, 500'000'000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

// A read of the terminal from the background fails rather than stopping
// the program, since the session holds SIGTTIN; it stops as for changing
// the terminal's modes instead, and reads again once it goes on. Where
// SIGTTOU is ignored nothing would stop it, and the read fails.
bool stopForTheTerminal() {
  struct sigaction current {};
  if (inForeground(kStandardInput) || sigaction(SIGTTOU, nullptr, &current) != 0 ||
      current.sa_handler == SIG_IGN) {
    return false;
  }
  raise(SIGTTOU);
  return true;
}

ssize_t readKeyByte(char &byte) {
  for (;;) {
    const ssize_t count = ::read(kStandardInput, &byte, 1);
    if (count >= 0 || (errno != EINTR && (errno != EIO || !stopForTheTerminal()))) {
      return count;
    }
  }
}

bool startsSequence(char byte) {
  return byte == kEscape || static_cast<unsigned char>(byte) >= 0xC0;
}

void sendControl(std::string_view bytes) {
  const WritingHeld held;
  writeControl(bytes);
}

} // namespace

Console::Console() {
  const bool textIsTerminal = isatty(kStandardOutput) == 1;
  int controlFd = kStandardOutput;
  if (!textIsTerminal) {
    controlFd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ownsControlDevice_ = controlFd >= 0;
  }
  if (controlFd < 0) {
    return;
  }
  const terminal::Manners manners =
      terminal::mannersFor(std::getenv("TERM"), std::getenv("NO_COLOR"));
  const HeldSignals held(holdSignals());
  gHold.controlFd = controlFd;
  gHold.textIsTerminal = textIsTerminal ? 1 : 0;
  gHold.controls = manners.controls ? 1 : 0;
  // A colour set on the terminal stays for whoever writes there next: with
  // the texts elsewhere (a pipe into another program, say) it would colour
  // that program's text and none of the program's own.
  gHold.colours = manners.colours && textIsTerminal ? 1 : 0;
  takeModes();
  gHold.screenTaken = 1;
  // Setting the region homes the cursor; the screen is cleared next anyway.
  std::string takeOver(terminal::kHideCursor);
  if (textIsTerminal) {
    takeOver += terminal::scrollRegionAboveBottomRow(terminalRows(controlFd));
  }
  if (gHold.colours != 0) {
    takeOver +=
        terminal::colours(static_cast<int>(kNormalForeground), static_cast<int>(kNormalBackground));
  }
  sendControl(takeOver);
}

Console::~Console() {
  const HeldSignals held(holdSignals());
  const int controlFd = gHold.controlFd;
  giveBackTerminal();
  gHold.controlFd = -1;
  if (ownsControlDevice_) {
    ::close(controlFd);
  }
}

void Console::clear() {
  std::string bytes;
  if (gHold.colours != 0) {
    bytes = terminal::colours(gHold.foreground, gHold.background);
  }
  sendControl(bytes + std::string(terminal::kClearScreen));
}

void Console::setColours(PcColour foreground) {
  setColours(foreground, static_cast<PcColour>(gHold.background));
}

void Console::setColours(PcColour foreground, PcColour background) {
  const WritingHeld held;
  gHold.foreground = static_cast<int>(foreground) & 15;
  gHold.background = static_cast<int>(background) & 7;
  if (gHold.colours != 0) {
    writeControl(terminal::colours(gHold.foreground, gHold.background));
  }
}

void Console::write(std::string_view text) {
  const WritingHeld held;
  writeText(text);
}

void Console::writeLine(std::string_view text) {
  const WritingHeld held;
  writeText(text);
  writeAll(kStandardOutput, terminal::kLineEnd);
}

bool Console::canWaitForKey() const {
  return isatty(kStandardInput) == 1 && isatty(kStandardOutput) == 1;
}

void Console::waitForKey() {
  {
    const HeldSignals held(holdSignals());
    termios keyboard{};
    if (tcgetattr(kStandardInput, &keyboard) != 0) {
      return;
    }
    gHold.keyboardMode = keyboard;
  }
  // Echo is off already in the foreground, so keys typed during the pause
  // do not show behind the prompt; they are discarded with the others
  // after it.
  setKeyWait(kWaitingForKey);
  pauseBriefly();
  tcflush(kStandardInput, TCIFLUSH);
  char byte = 0;
  if (readKeyByte(byte) == 1 && startsSequence(byte)) {
    setKeyWait(kReadingSequence);
    while (readKeyByte(byte) == 1) {
    }
  }
  endKeyWait();
}

// A terminal always has the shell that started the program behind it.
bool waitForKeyBeforeClosing(std::string_view /*prompt*/) {
  return false;
}

} // namespace tagshift::runtime

namespace tagshift::runtime::posix {

void giveBackTerminalFromSignal() noexcept {
  const int savedErrno = errno;
  giveBackTerminal();
  errno = savedErrno;
}

void takeBackTerminalFromSignal() noexcept {
  const int savedErrno = errno;
  if (gHold.controlFd >= 0 && inForeground(gHold.controlFd)) {
    takeModes();
    takeKeyboard();
    takeScreen();
  }
  errno = savedErrno;
}

void followResizeFromSignal() noexcept {
  const int savedErrno = errno;
  if (gHold.controlFd >= 0 && gHold.screenTaken != 0 && gHold.controls != 0 &&
      gHold.textIsTerminal != 0) {
    terminal::ControlBytes bytes;
    terminal::appendScrollRegionKeepingCursor(bytes, terminalRows(gHold.controlFd));
    writeAll(gHold.controlFd, bytes.view());
  }
  errno = savedErrno;
}

} // namespace tagshift::runtime::posix
