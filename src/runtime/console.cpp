#include "runtime/console.h"

#include "runtime/cp437.h"
#include "runtime/terminal_codes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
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

// What a signal handler needs to leave the terminal usable; set while the
// console holds the terminal.
struct TerminalRestore {
  volatile sig_atomic_t controlFd = -1;
  char bytes[32] = {};
  volatile sig_atomic_t length = 0;
  volatile sig_atomic_t keyboardIsRaw = 0;
  termios keyboardMode{};
  // The terminal on which Ctrl-C and Ctrl-\ were kept from flushing output.
  volatile sig_atomic_t breakKeysFd = -1;
};
TerminalRestore gRestore;

// A failing or closed standard output must never stop the program.
void writeAll(int fd, std::string_view bytes) {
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

int terminalRows(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    return size.ws_row;
  }
  return kDefaultRows;
}

void pauseBriefly() {
  timespec remaining{0, 500'000'000};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

ssize_t readKeyByte(char &byte) {
  ssize_t count = 0;
  do {
    count = ::read(kStandardInput, &byte, 1);
  } while (count < 0 && errno == EINTR);
  return count;
}

bool startsSequence(char byte) {
  return byte == kEscape || static_cast<unsigned char>(byte) >= 0xC0;
}

void rememberRestoreBytes(int fd, std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), sizeof gRestore.bytes);
  std::copy_n(bytes.data(), length, gRestore.bytes);
  gRestore.length = static_cast<sig_atomic_t>(length);
  gRestore.controlFd = fd;
}

// Ctrl-C and Ctrl-\ are ignored, but the terminal would still throw away
// the output it has not shown yet (the last line end and colour change, or
// "Done!") when they are typed. A program in the background leaves the
// terminal's mode alone: it is not the one that gets the keys.
void keepOutputOnBreakKeys(int fd) {
  termios mode{};
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &mode) != 0 || (mode.c_lflag & NOFLSH) != 0) {
    return;
  }
  mode.c_lflag |= NOFLSH;
  if (tcsetattr(fd, TCSANOW, &mode) == 0) {
    gRestore.breakKeysFd = fd;
  }
}

// Undoes only what keepOutputOnBreakKeys did. Async-signal-safe.
void giveBackBreakKeys() noexcept {
  const int fd = gRestore.breakKeysFd;
  termios mode{};
  if (fd < 0 || tcgetattr(fd, &mode) != 0) {
    return;
  }
  mode.c_lflag &= ~static_cast<tcflag_t>(NOFLSH);
  tcsetattr(fd, TCSANOW, &mode);
  gRestore.breakKeysFd = -1;
}

} // namespace

Console::Console() {
  textIsTerminal_ = isatty(kStandardOutput) == 1;
  if (textIsTerminal_) {
    controlFd_ = kStandardOutput;
  } else {
    controlFd_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ownsControlFd_ = controlFd_ >= 0;
  }
  if (controlFd_ < 0) {
    return;
  }
  std::string restore(terminal::kShowCursor);
  std::string takeOver(terminal::kHideCursor);
  if (textIsTerminal_) {
    takeOver += terminal::scrollRegionAboveBottomRow(terminalRows(controlFd_));
    restore += terminal::kResetScrollRegion;
  }
  takeOver += terminal::colours(foreground_, background_);
  rememberRestoreBytes(controlFd_, restore);
  keepOutputOnBreakKeys(controlFd_);
  sendControl(takeOver);
}

Console::~Console() {
  if (controlFd_ >= 0) {
    sendControl(std::string_view(gRestore.bytes, static_cast<std::size_t>(gRestore.length)));
    gRestore.controlFd = -1;
  }
  giveBackBreakKeys();
  if (ownsControlFd_) {
    ::close(controlFd_);
  }
}

void Console::sendControl(std::string_view bytes) const {
  if (controlFd_ >= 0) {
    writeAll(controlFd_, bytes);
  }
}

void Console::clear() {
  sendControl(terminal::colours(foreground_, background_) + std::string(terminal::kClearScreen));
}

void Console::setColours(int foreground) { setColours(foreground, background_); }

void Console::setColours(int foreground, int background) {
  foreground_ = foreground & 15;
  background_ = background & 7;
  sendControl(terminal::colours(foreground_, background_));
}

void Console::write(std::string_view text) {
  if (textIsTerminal_) {
    writeAll(kStandardOutput, cp437GlyphsToUtf8(text));
    return;
  }
  writeAll(kStandardOutput, text);
}

void Console::writeLine(std::string_view text) {
  write(text);
  writeAll(kStandardOutput, terminal::kLineEnd);
}

bool Console::canWaitForKey() const {
  return isatty(kStandardInput) == 1 && isatty(kStandardOutput) == 1;
}

void Console::waitForKey() {
  termios keyboard{};
  if (tcgetattr(kStandardInput, &keyboard) != 0) {
    return;
  }
  gRestore.keyboardMode = keyboard;
  gRestore.keyboardIsRaw = 1;
  termios raw = keyboard;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Echo goes off before the pause, so that keys typed during it do not
  // show behind the prompt; they are discarded with the others after it.
  tcsetattr(kStandardInput, TCSANOW, &raw);
  pauseBriefly();
  tcflush(kStandardInput, TCIFLUSH);
  char byte = 0;
  if (readKeyByte(byte) == 1 && startsSequence(byte)) {
    // The rest of an escape sequence or of a UTF-8 character follows at once.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    tcsetattr(kStandardInput, TCSANOW, &raw);
    while (readKeyByte(byte) == 1) {
    }
  }
  tcsetattr(kStandardInput, TCSANOW, &keyboard);
  gRestore.keyboardIsRaw = 0;
}

void Console::restoreTerminalFromSignal() noexcept {
  const int savedErrno = errno;
  if (gRestore.keyboardIsRaw != 0) {
    tcsetattr(kStandardInput, TCSANOW, &gRestore.keyboardMode);
  }
  giveBackBreakKeys();
  if (gRestore.controlFd >= 0) {
    ssize_t ignored =
        ::write(gRestore.controlFd, gRestore.bytes, static_cast<std::size_t>(gRestore.length));
    (void)ignored;
  }
  errno = savedErrno;
}

} // namespace tagshift::runtime
