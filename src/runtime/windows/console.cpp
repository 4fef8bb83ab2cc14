#include "runtime/console.h"

#include "runtime/console_layout.h"
#include "runtime/cp437.h"
#include "runtime/host_paths.h"
#include "runtime/windows/console_hand_over.h"
#include "runtime/wtf8.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <windows.h>

namespace tagshift::runtime {

namespace {

using windows::ScreenCursor;
using windows::ScreenStep;
using windows::ScreenSteps;
using windows::ScreenWindow;
using windows::WindowPlace;
using windows::WindowSize;

constexpr DWORD kKeyPause = 500; // milliseconds
// How long the control handler waits for a console operation of the
// program to finish (one stalled by a selection in the window, say)
// before it gives the console back all the same.
constexpr DWORD kPatienceForTheEnd = 1000; // milliseconds

bool isValid(HANDLE handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool isConsoleScreen(HANDLE handle) noexcept {
  DWORD mode = 0;
  return isValid(handle) && GetConsoleMode(handle, &mode) != 0;
}

// The screen as the program keeps it: where its texts go, in which
// colours, the window it took and its own cursor keeping.
struct ProgramScreen {
  HANDLE text = INVALID_HANDLE_VALUE;    // standard output
  bool textIsConsole = false;            // standard output is a console screen
  HANDLE control = INVALID_HANDLE_VALUE; // where clearing, colours and the cursor go
  bool colours = true;
  WORD attribute = windows::attributeFor(static_cast<int>(Console::kNormalForeground),
                                         static_cast<int>(Console::kNormalBackground));
  int background = static_cast<int>(Console::kNormalBackground);
  // The window taken as the program's screen, in the buffer's cells.
  bool screenTaken = false;
  SMALL_RECT screen{};
  // The own cursor keeping: where the cursor was left, and whether it
  // waits at the end of its row there.
  COORD lastCursor{-1, -1};
  bool atRowEnd = false;
};

void putMode(HANDLE console, const DWORD &mode) noexcept {
  SetConsoleMode(console, mode);
}

void putCursor(HANDLE console, const CONSOLE_CURSOR_INFO &cursor) noexcept {
  SetConsoleCursorInfo(console, &cursor);
}

void putAttribute(HANDLE console, const WORD &attribute) noexcept {
  SetConsoleTextAttribute(console, attribute);
}

// A setting found on the console and changed by the program, put back
// once, by whichever of the program and the control handler claims
// `taken_` first. What was found is written before `taken_` is set, and
// written again only when the program takes the setting anew, which it
// does only after putting it back itself, and never once the console is
// given back for the end: so the handler reads it without the lock.
template <typename Value, void (*Put)(HANDLE, const Value &) noexcept> class FoundSetting {
public:
  void keep(HANDLE console, const Value &found) noexcept {
    console_ = console;
    found_ = found;
    taken_.store(true);
  }

  void giveBack() noexcept {
    if (taken_.exchange(false)) {
      Put(console_, found_);
    }
  }

private:
  HANDLE console_ = INVALID_HANDLE_VALUE;
  Value found_{};
  std::atomic<bool> taken_{false};
};

// What the program took from the console, its one owner. The session's
// control handler calls giveBackForEnd on a thread of its own, perhaps
// while a console call of the program is stalled with the lock held (by a
// selection in the window, say). The handler waits a second at most for
// the lock and then gives back without it, so the hand-back touches only
// what no call of the program touches meanwhile: the settings found, each
// claimed atomically by whichever gives it back first and left alone
// while claimed, and the atomic `ending_`. The program's screen, which a
// stalled call may have half updated, stays under the lock: it is reached
// only through a Held.
class ConsoleHandOver {
public:
  class Held;

  // Gives the console back as found for the end of the process; from then
  // on the program leaves it alone.
  void giveBackForEnd() noexcept;

  static ConsoleHandOver &instance() noexcept {
    static ConsoleHandOver handOver;
    return handOver;
  }

private:
  ConsoleHandOver() = default;

  bool lockWithinPatience() noexcept;
  void giveBackFound() noexcept;

  SRWLOCK lock_ = SRWLOCK_INIT;
  std::atomic<bool> ending_{false};
  ProgramScreen screen_; // under lock_
  FoundSetting<DWORD, putMode> inputMode_;
  FoundSetting<DWORD, putMode> outputMode_;
  FoundSetting<CONSOLE_CURSOR_INFO, putCursor> cursor_;
  FoundSetting<WORD, putAttribute> attribute_;
};

// The program's hold on the console: the lock, held while it lives, and
// with it the screen and the take and the give back of what was found.
class ConsoleHandOver::Held {
public:
  Held() noexcept : handOver_(instance()) { AcquireSRWLockExclusive(&handOver_.lock_); }
  ~Held() { ReleaseSRWLockExclusive(&handOver_.lock_); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;

  // The console was given back for the end of the process.
  bool givenBack() const noexcept { return handOver_.ending_.load(); }
  ProgramScreen &screen() noexcept { return handOver_.screen_; }

  void takeScreen(const CONSOLE_SCREEN_BUFFER_INFO &info) noexcept;
  void giveBackScreen() noexcept { handOver_.giveBackFound(); }
  bool takeInput(HANDLE input) noexcept;
  void giveBackInput() noexcept { handOver_.inputMode_.giveBack(); }

private:
  void hideCursor() noexcept;
  void takeOutputMode() noexcept;
  void giveBackIfEnding() noexcept;

  ConsoleHandOver &handOver_;
};

using HeldConsole = ConsoleHandOver::Held;

// NO_COLOR set to anything but the empty text asks for no colours: the
// console's own colours are then left as they are.
bool coloursWanted() {
  const char *noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

// A failing or closed standard output must never stop the program.
void writeRaw(HANDLE text, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 16U));
    if (WriteFile(text, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void writeToConsole(HANDLE screen, std::u16string_view text) noexcept {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 14U));
    if (WriteConsoleW(screen, reinterpret_cast<const wchar_t *>(text.data()), size, &written,
                      nullptr) == 0 ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

bool readScreen(HANDLE control, CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  return isValid(control) && GetConsoleScreenBufferInfo(control, &info) != 0;
}

WindowSize windowOf(const SMALL_RECT &window) noexcept {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

WindowPlace placeOf(const SMALL_RECT &window) noexcept {
  return {window.Left, window.Top, windowOf(window)};
}

SMALL_RECT rectangleOf(const WindowPlace &place) noexcept {
  return {static_cast<SHORT>(place.left), static_cast<SHORT>(place.top),
          static_cast<SHORT>(place.left + place.size.columns - 1),
          static_cast<SHORT>(place.top + place.size.rows - 1)};
}

// The program's screen in the buffer, where the console's window is
// brought back to when the user scrolled it away. Should that fail, the
// screen stays where it is all the same: setting the cursor there brings
// the window along.
SMALL_RECT screenOf(ProgramScreen &own, const CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  if (!own.screenTaken) {
    own.screen = info.srWindow;
    own.screenTaken = true;
    return own.screen;
  }
  const ScreenWindow chosen = windows::screenWindow(placeOf(own.screen), placeOf(info.srWindow),
                                                    {info.dwSize.X, info.dwSize.Y});
  own.screen = rectangleOf(chosen.place);
  if (chosen.bringBack) {
    SetConsoleWindowInfo(own.control, TRUE, &own.screen);
  }
  return own.screen;
}

COORD cellOf(const SMALL_RECT &window, int column, int row) noexcept {
  return {static_cast<SHORT>(window.Left + column), static_cast<SHORT>(window.Top + row)};
}

bool sameCell(COORD a, COORD b) noexcept {
  return a.X == b.X && a.Y == b.Y;
}

// The console's cursor, and whether it still waits at the end of the row
// where a text left it: moved since, it no longer does.
ScreenCursor cursorOf(const ProgramScreen &own, const CONSOLE_SCREEN_BUFFER_INFO &info,
                      const SMALL_RECT &screen) noexcept {
  const COORD cell = info.dwCursorPosition;
  const bool atRowEnd = own.atRowEnd && sameCell(cell, own.lastCursor);
  return {cell.X - screen.Left, cell.Y - screen.Top, atRowEnd};
}

void placeCursor(ProgramScreen &own, const SMALL_RECT &window,
                 const ScreenCursor &cursor) noexcept {
  const COORD cell = cellOf(window, cursor.column, cursor.row);
  SetConsoleCursorPosition(own.control, cell);
  own.lastCursor = cell;
  own.atRowEnd = cursor.atRowEnd;
}

void blankRow(const ProgramScreen &own, const SMALL_RECT &window, SHORT row) noexcept {
  const DWORD width = static_cast<DWORD>(window.Right - window.Left) + 1;
  DWORD filled = 0;
  FillConsoleOutputCharacterW(own.control, L' ', width, COORD{window.Left, row}, &filled);
  FillConsoleOutputAttribute(own.control, own.attribute, width, COORD{window.Left, row}, &filled);
}

// Moves the top `rows` rows of the window up by one; the lowest of them
// comes up blank in the current colours.
void scrollUp(const ProgramScreen &own, const SMALL_RECT &window, int rows) noexcept {
  if (rows < 2) {
    blankRow(own, window, window.Top);
    return;
  }
  const SHORT lowest = static_cast<SHORT>(window.Top + rows - 1);
  const SMALL_RECT moved{window.Left, static_cast<SHORT>(window.Top + 1), window.Right, lowest};
  const SMALL_RECT kept{window.Left, window.Top, window.Right, lowest};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = own.attribute;
  ScrollConsoleScreenBufferW(own.control, &moved, &kept, COORD{window.Left, window.Top}, &blank);
}

void perform(const ProgramScreen &own, const SMALL_RECT &window, const ScreenSteps &steps,
             std::u16string_view glyphs) noexcept {
  for (const ScreenStep &step : steps) {
    if (step.kind == ScreenStep::Kind::Scroll) {
      scrollUp(own, window, step.rows);
      continue;
    }
    SetConsoleCursorPosition(own.control, cellOf(window, step.column, step.row));
    writeToConsole(own.control, glyphs.substr(step.offset, step.count));
  }
}

// The text in the window, by the program's own cursor keeping.
void showOnScreen(ProgramScreen &own, std::string_view text, bool endsLine) {
  const std::u16string glyphs = cp437GlyphsToUtf16(text);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!readScreen(own.control, info)) {
    writeToConsole(own.control, glyphs);
    writeToConsole(own.control, endsLine ? u"\r\n" : u"");
    return;
  }
  const SMALL_RECT screen = screenOf(own, info);
  const WindowSize window = windowOf(screen);
  ScreenSteps steps;
  ScreenCursor cursor =
      windows::cursorWithinScrollingRows(window, cursorOf(own, info, screen), steps);
  windows::layOutText(window, cursor, glyphs.size(), steps);
  if (endsLine) {
    windows::layOutLineEnd(window, cursor, steps);
  }
  perform(own, screen, steps, glyphs);
  placeCursor(own, screen, cursor);
}

// Standard output when it is no console screen; the lock is held only
// while it is looked up.
std::optional<HANDLE> redirectedText() noexcept {
  HeldConsole held;
  const ProgramScreen &own = held.screen();
  if (own.textIsConsole) {
    return std::nullopt;
  }
  return own.text;
}

// A redirected standard output is no part of the console: writing there
// (perhaps to a pipe that is full) never holds up giving the console back.
void writeText(std::string_view text, bool endsLine) {
  if (const std::optional<HANDLE> redirected = redirectedText()) {
    writeRaw(*redirected, text);
    writeRaw(*redirected, endsLine ? "\r\n" : "");
    return;
  }
  HeldConsole held;
  if (!held.givenBack()) {
    showOnScreen(held.screen(), text, endsLine);
  }
}

// Whatever the program changes on the console is kept as found only once
// the change is made; the console given back for the end meanwhile (the
// control handler could not wait for the lock) would miss it, so the
// program gives it back itself.
void HeldConsole::giveBackIfEnding() noexcept {
  if (givenBack()) {
    giveBackScreen();
  }
}

void HeldConsole::hideCursor() noexcept {
  const HANDLE control = screen().control;
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(control, &cursor) == 0) {
    return;
  }
  const CONSOLE_CURSOR_INFO found = cursor;
  cursor.bVisible = FALSE;
  if (SetConsoleCursorInfo(control, &cursor) != 0) {
    handOver_.cursor_.keep(control, found);
  }
}

// The program keeps its own cursor: the console's wrapping would move it
// to the next row after a row's last column, and scroll the whole buffer
// there at its last row.
void HeldConsole::takeOutputMode() noexcept {
  const ProgramScreen &own = screen();
  DWORD mode = 0;
  if (!own.textIsConsole || GetConsoleMode(own.control, &mode) == 0) {
    return;
  }
  if (SetConsoleMode(own.control, mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) != 0) {
    handOver_.outputMode_.keep(own.control, mode);
  }
}

void HeldConsole::takeScreen(const CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  ProgramScreen &own = screen();
  own.screen = info.srWindow;
  own.screenTaken = true;
  handOver_.attribute_.keep(own.control, info.wAttributes);
  if (!own.colours) {
    own.attribute = info.wAttributes;
  }
  hideCursor();
  takeOutputMode();
  if (own.colours) {
    SetConsoleTextAttribute(own.control, own.attribute);
  }
  giveBackIfEnding();
}

// Ctrl-C is a key like any other while the key is waited for. So are
// Ctrl+S and Pause: with line input on, the console would take them itself
// to suspend output, and the next key would only resume it (echo, which
// needs line input, goes off with it). Virtual terminal input, which a
// parent may have left on, is off, so that the console has no reason to
// hand one key over as the several events of an escape sequence. The
// other modes stay as found, since events are read one by one.
bool HeldConsole::takeInput(HANDLE input) noexcept {
  DWORD mode = 0;
  if (givenBack() || GetConsoleMode(input, &mode) == 0) {
    return false;
  }
  constexpr DWORD kModesOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT;
  if (SetConsoleMode(input, mode & ~kModesOff) != 0) {
    handOver_.inputMode_.keep(input, mode);
  }
  giveBackIfEnding();
  return true;
}

// An operation of the program that holds the console is waited for a
// while. The lock is given back once the console is: the operations that
// waited for it then find the console given back and do nothing, so that
// none is held up, should the process live on.
void ConsoleHandOver::giveBackForEnd() noexcept {
  if (ending_.exchange(true)) {
    return;
  }
  const bool held = lockWithinPatience();
  giveBackFound();
  if (held) {
    ReleaseSRWLockExclusive(&lock_);
  }
}

bool ConsoleHandOver::lockWithinPatience() noexcept {
  bool held = TryAcquireSRWLockExclusive(&lock_) != 0;
  for (DWORD waited = 0; !held && waited < kPatienceForTheEnd; waited += 10) {
    Sleep(10);
    held = TryAcquireSRWLockExclusive(&lock_) != 0;
  }
  return held;
}

void ConsoleHandOver::giveBackFound() noexcept {
  inputMode_.giveBack();
  outputMode_.giveBack();
  cursor_.giveBack();
  attribute_.giveBack();
}

windows::KeyEvent keyEventOf(const KEY_EVENT_RECORD &key) noexcept {
  const DWORD state = key.dwControlKeyState;
  return {key.bKeyDown != 0,
          key.wVirtualKeyCode,
          (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
          (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
          (state & ENHANCED_KEY) != 0,
          static_cast<char16_t>(key.uChar.UnicodeChar)};
}

bool readKeyPress(HANDLE input) noexcept {
  INPUT_RECORD record{};
  DWORD count = 0;
  if (ReadConsoleInputW(input, &record, 1, &count) == 0 || count != 1) {
    return true; // the console is gone: nothing more to wait for
  }
  return record.EventType == KEY_EVENT && windows::isKeyPress(keyEventOf(record.Event.KeyEvent));
}

bool takeInput(HANDLE input) noexcept {
  HeldConsole held;
  return held.takeInput(input);
}

void endKeyWait() noexcept {
  HeldConsole held;
  held.giveBackInput();
}

// Pauses, throws away the keys typed ahead and waits for one key press,
// with the console's input modes taken for it and given back after.
void waitForKeyPressOn(HANDLE input) {
  if (!takeInput(input)) {
    return;
  }
  Sleep(kKeyPause);
  FlushConsoleInputBuffer(input);
  while (!readKeyPress(input)) {
  }
  // What the same key press has brought besides by now (the rest of an
  // escape sequence or of an input method's text) is thrown away with it,
  // not left for the shell that reads next. A key going up later is
  // nothing that a shell reads; an Alt code's character comes with the
  // key press itself, Alt going up.
  FlushConsoleInputBuffer(input);
  endKeyWait();
}

} // namespace

Console::Console() {
  HeldConsole held;
  if (held.givenBack()) {
    return;
  }
  ProgramScreen &own = held.screen();
  own = ProgramScreen{};
  own.text = GetStdHandle(STD_OUTPUT_HANDLE);
  own.textIsConsole = isConsoleScreen(own.text);
  // A console's colours stay for whoever writes there next: with the texts
  // elsewhere (a pipe into another program, say) they would colour that
  // program's text and none of the program's own.
  own.colours = coloursWanted() && own.textIsConsole;
  own.control = own.text;
  if (!own.textIsConsole) {
    own.control =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ownsControlDevice_ = isValid(own.control);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!readScreen(own.control, info)) {
    return;
  }
  held.takeScreen(info);
}

// Given back for the end, the device stays open: the control handler may
// still be putting back on it what was found, without the lock.
Console::~Console() {
  HeldConsole held;
  held.giveBackScreen();
  ProgramScreen &own = held.screen();
  if (ownsControlDevice_ && !held.givenBack()) {
    CloseHandle(own.control);
  }
  own.control = INVALID_HANDLE_VALUE;
}

void Console::clear() {
  HeldConsole held;
  ProgramScreen &own = held.screen();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (held.givenBack() || !readScreen(own.control, info)) {
    return;
  }
  const SMALL_RECT window = screenOf(own, info);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    blankRow(own, window, row);
  }
  placeCursor(own, window, ScreenCursor{});
}

void Console::setColours(PcColour foreground) {
  int background = 0;
  {
    HeldConsole held;
    background = held.screen().background;
  }
  setColours(foreground, static_cast<PcColour>(background));
}

void Console::setColours(PcColour foreground, PcColour background) {
  HeldConsole held;
  ProgramScreen &own = held.screen();
  own.background = static_cast<int>(background) & 7;
  if (!own.colours) {
    return;
  }
  own.attribute = windows::attributeFor(static_cast<int>(foreground), own.background);
  if (isValid(own.control) && !held.givenBack()) {
    SetConsoleTextAttribute(own.control, own.attribute);
  }
}

void Console::write(std::string_view text) {
  writeText(text, false);
}

void Console::writeLine(std::string_view text) {
  writeText(text, true);
}

bool Console::canWaitForKey() const {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void Console::waitForKey() {
  waitForKeyPressOn(GetStdHandle(STD_INPUT_HANDLE));
}

bool waitForKeyBeforeClosing(std::string_view prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == 0 || !isConsoleScreen(screen) || !consoleIsOwn()) {
    return false;
  }
  writeToConsole(screen, u"\r\n" + utf16FromWtf8(prompt));
  waitForKeyPressOn(input);
  writeToConsole(screen, u"\r\n");
  return true;
}

} // namespace tagshift::runtime

namespace tagshift::runtime::windows {

void giveBackConsoleForEnd() noexcept {
  ConsoleHandOver::instance().giveBackForEnd();
}

} // namespace tagshift::runtime::windows
