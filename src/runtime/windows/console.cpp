#include "runtime/console.h"

#include "runtime/console_layout.h"
#include "runtime/cp437.h"
#include "runtime/host_paths.h"
#include "runtime/windows/console_hand_over.h"
#include "runtime/wtf8.h"

#include <algorithm>
#include <cstdlib>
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

// The console as the program holds it, and what it found there to put
// back. The control handler of the session reads it from a thread of its
// own, so every use is under gLock.
struct ConsoleHold {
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
  // What was found, to be given back.
  bool cursorTaken = false;
  CONSOLE_CURSOR_INFO foundCursor{};
  bool attributeTaken = false;
  WORD foundAttribute = 0;
  bool outputModeTaken = false;
  DWORD foundOutputMode = 0;
  HANDLE input = INVALID_HANDLE_VALUE;
  bool inputModeTaken = false;
  DWORD foundInputMode = 0;
};
ConsoleHold gHold;
SRWLOCK gLock = SRWLOCK_INIT;
// Set once the console is given back for the end of the process: from
// then on the program leaves it alone.
volatile LONG gEnding = 0;
// How long the control handler waits for a console operation of the
// program to finish (one stalled by a selection in the window, say)
// before it gives the console back all the same.
constexpr DWORD kPatienceForTheEnd = 1000; // milliseconds

class HeldConsole {
public:
  HeldConsole() noexcept { AcquireSRWLockExclusive(&gLock); }
  ~HeldConsole() { ReleaseSRWLockExclusive(&gLock); }
  HeldConsole(const HeldConsole &) = delete;
  HeldConsole &operator=(const HeldConsole &) = delete;

  // The console was given back for the end of the process.
  static bool givenBack() noexcept { return gEnding != 0; }
};

bool isValid(HANDLE handle) noexcept {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool isConsoleScreen(HANDLE handle) noexcept {
  DWORD mode = 0;
  return isValid(handle) && GetConsoleMode(handle, &mode) != 0;
}

// NO_COLOR set to anything but the empty text asks for no colours: the
// console's own colours are then left as they are.
bool coloursWanted() {
  const char *noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

// A failing or closed standard output must never stop the program.
void writeRaw(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 16U));
    if (WriteFile(gHold.text, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void writeGlyphs(std::u16string_view glyphs) noexcept {
  while (!glyphs.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(glyphs.size(), 1U << 14U));
    if (WriteConsoleW(gHold.control, reinterpret_cast<const wchar_t *>(glyphs.data()), size,
                      &written, nullptr) == 0 ||
        written == 0) {
      return;
    }
    glyphs.remove_prefix(written);
  }
}

bool readScreen(CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  return isValid(gHold.control) && GetConsoleScreenBufferInfo(gHold.control, &info) != 0;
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
SMALL_RECT screenOf(const CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  if (!gHold.screenTaken) {
    gHold.screen = info.srWindow;
    gHold.screenTaken = true;
    return gHold.screen;
  }
  const ScreenWindow chosen = windows::screenWindow(placeOf(gHold.screen), placeOf(info.srWindow),
                                                    {info.dwSize.X, info.dwSize.Y});
  gHold.screen = rectangleOf(chosen.place);
  if (chosen.bringBack) {
    SetConsoleWindowInfo(gHold.control, TRUE, &gHold.screen);
  }
  return gHold.screen;
}

COORD cellOf(const SMALL_RECT &window, int column, int row) noexcept {
  return {static_cast<SHORT>(window.Left + column), static_cast<SHORT>(window.Top + row)};
}

bool sameCell(COORD a, COORD b) noexcept {
  return a.X == b.X && a.Y == b.Y;
}

// The console's cursor, and whether it still waits at the end of the row
// where a text left it: moved since, it no longer does.
ScreenCursor cursorOf(const CONSOLE_SCREEN_BUFFER_INFO &info, const SMALL_RECT &screen) noexcept {
  const COORD cell = info.dwCursorPosition;
  const bool atRowEnd = gHold.atRowEnd && sameCell(cell, gHold.lastCursor);
  return {cell.X - screen.Left, cell.Y - screen.Top, atRowEnd};
}

void placeCursor(const SMALL_RECT &window, const ScreenCursor &cursor) noexcept {
  const COORD cell = cellOf(window, cursor.column, cursor.row);
  SetConsoleCursorPosition(gHold.control, cell);
  gHold.lastCursor = cell;
  gHold.atRowEnd = cursor.atRowEnd;
}

void blankRow(const SMALL_RECT &window, SHORT row) noexcept {
  const DWORD width = static_cast<DWORD>(window.Right - window.Left) + 1;
  DWORD filled = 0;
  FillConsoleOutputCharacterW(gHold.control, L' ', width, COORD{window.Left, row}, &filled);
  FillConsoleOutputAttribute(gHold.control, gHold.attribute, width, COORD{window.Left, row},
                             &filled);
}

// Moves the top `rows` rows of the window up by one; the lowest of them
// comes up blank in the current colours.
void scrollUp(const SMALL_RECT &window, int rows) noexcept {
  if (rows < 2) {
    blankRow(window, window.Top);
    return;
  }
  const SHORT lowest = static_cast<SHORT>(window.Top + rows - 1);
  const SMALL_RECT moved{window.Left, static_cast<SHORT>(window.Top + 1), window.Right, lowest};
  const SMALL_RECT kept{window.Left, window.Top, window.Right, lowest};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = gHold.attribute;
  ScrollConsoleScreenBufferW(gHold.control, &moved, &kept, COORD{window.Left, window.Top}, &blank);
}

void perform(const SMALL_RECT &window, const ScreenSteps &steps,
             std::u16string_view glyphs) noexcept {
  for (const ScreenStep &step : steps) {
    if (step.kind == ScreenStep::Kind::Scroll) {
      scrollUp(window, step.rows);
      continue;
    }
    SetConsoleCursorPosition(gHold.control, cellOf(window, step.column, step.row));
    writeGlyphs(glyphs.substr(step.offset, step.count));
  }
}

// The text in the window, by the program's own cursor keeping.
void showOnScreen(std::string_view text, bool endsLine) {
  const std::u16string glyphs = cp437GlyphsToUtf16(text);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!readScreen(info)) {
    writeGlyphs(glyphs);
    writeGlyphs(endsLine ? u"\r\n" : u"");
    return;
  }
  const SMALL_RECT screen = screenOf(info);
  const WindowSize window = windowOf(screen);
  ScreenSteps steps;
  ScreenCursor cursor = windows::cursorWithinScrollingRows(window, cursorOf(info, screen), steps);
  windows::layOutText(window, cursor, glyphs.size(), steps);
  if (endsLine) {
    windows::layOutLineEnd(window, cursor, steps);
  }
  perform(screen, steps, glyphs);
  placeCursor(screen, cursor);
}

// A redirected standard output is no part of the console: writing there
// (perhaps to a pipe that is full) never holds up giving the console back.
void writeText(std::string_view text, bool endsLine) {
  if (!gHold.textIsConsole) {
    writeRaw(text);
    writeRaw(endsLine ? "\r\n" : "");
    return;
  }
  const HeldConsole held;
  if (!HeldConsole::givenBack()) {
    showOnScreen(text, endsLine);
  }
}

void takeScreen(const CONSOLE_SCREEN_BUFFER_INFO &info) noexcept {
  gHold.screen = info.srWindow;
  gHold.screenTaken = true;
  gHold.foundAttribute = info.wAttributes;
  gHold.attributeTaken = true;
  if (!gHold.colours) {
    gHold.attribute = info.wAttributes;
  }
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(gHold.control, &cursor) != 0) {
    gHold.foundCursor = cursor;
    cursor.bVisible = FALSE;
    gHold.cursorTaken = SetConsoleCursorInfo(gHold.control, &cursor) != 0;
  }
  // The program keeps its own cursor: the console's wrapping would move it
  // to the next row after a row's last column, and scroll the whole
  // buffer there at its last row.
  DWORD mode = 0;
  if (gHold.textIsConsole && GetConsoleMode(gHold.control, &mode) != 0) {
    gHold.foundOutputMode = mode;
    gHold.outputModeTaken =
        SetConsoleMode(gHold.control, mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT)) != 0;
  }
  if (gHold.colours) {
    SetConsoleTextAttribute(gHold.control, gHold.attribute);
  }
}

void giveBackInput() noexcept {
  if (gHold.inputModeTaken) {
    SetConsoleMode(gHold.input, gHold.foundInputMode);
    gHold.inputModeTaken = false;
  }
}

void giveBackScreen() noexcept {
  giveBackInput();
  if (gHold.outputModeTaken) {
    SetConsoleMode(gHold.control, gHold.foundOutputMode);
    gHold.outputModeTaken = false;
  }
  if (gHold.cursorTaken) {
    SetConsoleCursorInfo(gHold.control, &gHold.foundCursor);
    gHold.cursorTaken = false;
  }
  if (gHold.attributeTaken) {
    SetConsoleTextAttribute(gHold.control, gHold.foundAttribute);
    gHold.attributeTaken = false;
  }
}

// Ctrl-C is a key like any other while the key is waited for. So are
// Ctrl+S and Pause: with line input on, the console would take them itself
// to suspend output, and the next key would only resume it (echo, which
// needs line input, goes off with it). Virtual terminal input, which a
// parent may have left on, is off, so that the console has no reason to
// hand one key over as the several events of an escape sequence. The
// other modes stay as found, since events are read one by one.
bool takeInput(HANDLE input) noexcept {
  const HeldConsole held;
  DWORD mode = 0;
  if (HeldConsole::givenBack() || GetConsoleMode(input, &mode) == 0) {
    return false;
  }
  gHold.input = input;
  gHold.foundInputMode = mode;
  constexpr DWORD kModesOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT;
  gHold.inputModeTaken = SetConsoleMode(input, mode & ~kModesOff) != 0;
  return true;
}

void endKeyWait() noexcept {
  const HeldConsole held;
  giveBackInput();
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

} // namespace

Console::Console() {
  const HeldConsole held;
  if (HeldConsole::givenBack()) {
    return;
  }
  gHold = ConsoleHold{};
  gHold.text = GetStdHandle(STD_OUTPUT_HANDLE);
  gHold.textIsConsole = isConsoleScreen(gHold.text);
  // A console's colours stay for whoever writes there next: with the texts
  // elsewhere (a pipe into another program, say) they would colour that
  // program's text and none of the program's own.
  gHold.colours = coloursWanted() && gHold.textIsConsole;
  gHold.control = gHold.text;
  if (!gHold.textIsConsole) {
    gHold.control =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ownsControlDevice_ = isValid(gHold.control);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!readScreen(info)) {
    return;
  }
  takeScreen(info);
}

Console::~Console() {
  const HeldConsole held;
  giveBackScreen();
  if (ownsControlDevice_) {
    CloseHandle(gHold.control);
  }
  gHold.control = INVALID_HANDLE_VALUE;
}

void Console::clear() {
  const HeldConsole held;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (HeldConsole::givenBack() || !readScreen(info)) {
    return;
  }
  const SMALL_RECT window = screenOf(info);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    blankRow(window, row);
  }
  placeCursor(window, ScreenCursor{});
}

void Console::setColours(PcColour foreground) {
  int background = 0;
  {
    const HeldConsole held;
    background = gHold.background;
  }
  setColours(foreground, static_cast<PcColour>(background));
}

void Console::setColours(PcColour foreground, PcColour background) {
  const HeldConsole held;
  gHold.background = static_cast<int>(background) & 7;
  if (!gHold.colours) {
    return;
  }
  gHold.attribute = windows::attributeFor(static_cast<int>(foreground), gHold.background);
  if (isValid(gHold.control) && !HeldConsole::givenBack()) {
    SetConsoleTextAttribute(gHold.control, gHold.attribute);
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
  if (InterlockedExchange(&gEnding, 1) != 0) {
    return;
  }
  // An operation of the program that holds the console is waited for a
  // while. The lock is given back once the console is: the operations that
  // waited for it then find the console given back and do nothing, so that
  // none is held up, should the process live on.
  bool held = TryAcquireSRWLockExclusive(&gLock) != 0;
  for (DWORD waited = 0; !held && waited < kPatienceForTheEnd; waited += 10) {
    Sleep(10);
    held = TryAcquireSRWLockExclusive(&gLock) != 0;
  }
  giveBackScreen();
  if (held) {
    ReleaseSRWLockExclusive(&gLock);
  }
}

} // namespace tagshift::runtime::windows
