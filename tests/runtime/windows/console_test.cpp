// The Console on a real Windows console screen, read back cell by cell.
// Each test gives the program a screen buffer of its own as standard output,
// so that the test runner's own output stays out of it. Wine gives a
// program a console only when it runs on a terminal: ctest runs these
// tests once more in a pseudo-terminal (through script), where they run;
// elsewhere they say why they skipped.
#include "runtime/console.h"

#include "frontend/conversion_screen.h"
#include "runtime/windows/console_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <windows.h>

namespace tagshift::runtime {
namespace {

constexpr WORD kBusyColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE |
                              FOREGROUND_INTENSITY | BACKGROUND_BLUE; // white on blue

bool isConsoleScreen(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

class ConsoleScreen : public ::testing::Test {
protected:
  void SetUp() override {
    foundOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsoleScreen(foundOutput_)) {
      GTEST_SKIP() << "no console: wine gives a program one only on a terminal";
    }
    screen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen_, INVALID_HANDLE_VALUE) << GetLastError();
    SetStdHandle(STD_OUTPUT_HANDLE, screen_);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen_, &info));
    window_ = info.srWindow;
    columns_ = window_.Right - window_.Left + 1;
    rows_ = window_.Bottom - window_.Top + 1;
    ASSERT_GE(rows_, 3) << "a window too small to keep its bottom row free";
  }

  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, foundOutput_);
    if (activeChanged_) {
      SetConsoleActiveScreenBuffer(foundOutput_);
    }
    if (screen_ != INVALID_HANDLE_VALUE) {
      CloseHandle(screen_);
    }
  }

  // What other programs left: text in every row, the bottom one included,
  // in other colours.
  void fillBusy() const {
    SetConsoleTextAttribute(screen_, kBusyColours);
    for (int row = 0; row < rows_; ++row) {
      put(row, std::u16string(static_cast<std::size_t>(columns_), u'x'));
      DWORD done = 0;
      FillConsoleOutputAttribute(screen_, kBusyColours, static_cast<DWORD>(columns_), cell(0, row),
                                 &done);
    }
  }

  void put(int row, std::u16string_view text) const {
    DWORD done = 0;
    WriteConsoleOutputCharacterW(screen_, reinterpret_cast<const wchar_t *>(text.data()),
                                 static_cast<DWORD>(text.size()), cell(0, row), &done);
  }

  // A row of the window, without the blanks at its end.
  std::u16string text(int row) const {
    std::u16string cells(static_cast<std::size_t>(columns_), u' ');
    DWORD done = 0;
    ReadConsoleOutputCharacterW(screen_, reinterpret_cast<wchar_t *>(cells.data()),
                                static_cast<DWORD>(columns_), cell(0, row), &done);
    cells.erase(cells.find_last_not_of(u' ') + 1);
    return cells;
  }

  WORD attribute(int column, int row) const {
    WORD value = 0;
    DWORD done = 0;
    ReadConsoleOutputAttribute(screen_, &value, 1, cell(column, row), &done);
    return value;
  }

  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_, &info);
    return {static_cast<SHORT>(info.dwCursorPosition.X - window_.Left),
            static_cast<SHORT>(info.dwCursorPosition.Y - window_.Top)};
  }

  COORD cell(int column, int row) const {
    return {static_cast<SHORT>(window_.Left + column), static_cast<SHORT>(window_.Top + row)};
  }

  // CONOUT$ is the active screen buffer.
  void makeActive() {
    ASSERT_TRUE(SetConsoleActiveScreenBuffer(screen_));
    activeChanged_ = true;
  }

  HANDLE foundOutput_ = INVALID_HANDLE_VALUE;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  SMALL_RECT window_{};
  int columns_ = 0;
  int rows_ = 0;
  bool activeChanged_ = false;
};

constexpr WORD kLightGrey = 7;
constexpr WORD kYellow = 14;
constexpr WORD kLightGreen = 10;

TEST_F(ConsoleScreen, ClearsEveryRowAndWritesInPcColours) {
  fillBusy();
  {
    Console console;
    console.clear();
    console.writeLine();
    console.writeLine("TAGSHIFT Version");
    console.setColours(PcColour::Yellow, PcColour::Black);
    console.write("TAGSHIFT");
    console.setColours(PcColour::LightGrey);
    console.writeLine(" actually");
    console.setColours(PcColour::LightGreen, PcColour::Red);
    console.write("\x01\x1b\x7f\x81"); // control bytes as their glyphs, ü
  }
  for (int row = 0; row < rows_; ++row) {
    const std::u16string expected[] = {u"", u"TAGSHIFT Version", u"TAGSHIFT actually",
                                       u"\u263A\u2190\u2302\u00FC"};
    EXPECT_EQ(text(row), row < 4 ? expected[row] : u"") << "row " << row;
  }
  EXPECT_EQ(attribute(0, 1), kLightGrey);
  EXPECT_EQ(attribute(0, 2), kYellow);
  EXPECT_EQ(attribute(8, 2), kLightGrey);
  EXPECT_EQ(attribute(0, 3), kLightGreen | BACKGROUND_RED);
  // Cleared in the colours then set, the PC's normal ones.
  EXPECT_EQ(attribute(columns_ - 1, 0), kLightGrey);
  EXPECT_EQ(attribute(0, rows_ - 1), kLightGrey);
  EXPECT_EQ(cursor().X, 4);
  EXPECT_EQ(cursor().Y, 3);
}

TEST_F(ConsoleScreen, ScrollsOnlyTheRowsAboveTheBottomRow) {
  const std::u16string bottom = u"left here by another program";
  const int lines = rows_ + 4;
  {
    Console console;
    console.clear();
    put(rows_ - 1, bottom);
    for (int line = 1; line <= lines; ++line) {
      console.writeLine("line " + std::to_string(line));
    }
    // A line longer than a row goes on in the next one; one that fills a
    // row exactly takes that row alone.
    console.writeLine(std::string(static_cast<std::size_t>(columns_) + 3, 'w'));
    console.writeLine(std::string(static_cast<std::size_t>(columns_), 'f'));
  }
  EXPECT_EQ(text(rows_ - 1), bottom);
  const int lastRow = rows_ - 2; // the cursor's, empty
  EXPECT_EQ(text(lastRow), u"");
  EXPECT_EQ(text(lastRow - 1), std::u16string(static_cast<std::size_t>(columns_), u'f'));
  EXPECT_EQ(text(lastRow - 2), u"www");
  EXPECT_EQ(text(lastRow - 3), std::u16string(static_cast<std::size_t>(columns_), u'w'));
  for (int row = lastRow - 4, line = lines; row >= 0; --row, --line) {
    const std::string expected = "line " + std::to_string(line);
    EXPECT_EQ(text(row), std::u16string(expected.begin(), expected.end())) << "row " << row;
  }
  EXPECT_EQ(cursor().X, 0);
  EXPECT_EQ(cursor().Y, lastRow);
}

constexpr WORD kLightCyan = 11;

// In a 40-column console, `LF WELCOME`'s line fills its row up to the
// last letter of WELCOME.ANS, written apart from what follows it: the
// cursor waits at the row's end, and " to WELCOME.CVT" goes on in the
// next row, leaving that letter as it is.
TEST_F(ConsoleScreen, AFullRowWaitsForTheNextTextToGoOnInTheNextRow) {
  if (columns_ != 40) {
    GTEST_SKIP() << "a window of " << columns_ << " columns; ctest runs this in one of 40";
  }
  {
    Console console;
    frontend::showConversionTitle(console, "WELCOME.ANS", "WELCOME.CVT");
  }
  int row = 0;
  while (row < rows_ - 2 && text(row).rfind(u"TAGSHIFT actually", 0) != 0) {
    ++row;
  }
  EXPECT_EQ(text(row), u"TAGSHIFT actually converting WELCOME.ANS");
  EXPECT_EQ(attribute(39, row), kLightCyan);
  EXPECT_EQ(text(row + 1), u" to WELCOME.CVT");
  EXPECT_EQ(attribute(0, row + 1), kLightGrey);
  EXPECT_EQ(attribute(4, row + 1), kLightGreen);
  EXPECT_EQ(cursor().X, 0);
  EXPECT_EQ(cursor().Y, row + 2);
}

TEST_F(ConsoleScreen, GivesTheConsoleBackAsFound) {
  SetConsoleTextAttribute(screen_, kBusyColours);
  const CONSOLE_CURSOR_INFO found{50, TRUE};
  SetConsoleCursorInfo(screen_, &found);
  DWORD foundMode = 0;
  GetConsoleMode(screen_, &foundMode);
  CONSOLE_CURSOR_INFO during{};
  {
    Console console;
    console.setColours(PcColour::LightRed, PcColour::Blue);
    console.writeLine("text");
    GetConsoleCursorInfo(screen_, &during);
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(screen_, &info);
  EXPECT_EQ(info.wAttributes, kBusyColours);
  DWORD mode = 0;
  GetConsoleMode(screen_, &mode);
  EXPECT_EQ(mode, foundMode);
  CONSOLE_CURSOR_INFO after{};
  GetConsoleCursorInfo(screen_, &after);
  if (after.dwSize != found.dwSize) {
    GTEST_SKIP() << "wine's console on a terminal does not report the cursor's shape";
  }
  EXPECT_FALSE(during.bVisible);
  EXPECT_TRUE(after.bVisible);
}

// Standard output redirected to a file: the texts go there as they are,
// the clearing to the console, but no colour, which would stay for the
// console's next writer (the program a pipe feeds, say).
TEST_F(ConsoleScreen, RedirectedTextsGoRawClearingToTheConsoleColoursNowhere) {
  makeActive();
  fillBusy();
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("tagshift-console-" + std::to_string(GetCurrentProcessId()));
  const HANDLE file = CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  WORD during = 0;
  {
    Console console;
    EXPECT_FALSE(console.canWaitForKey());
    console.clear();
    console.setColours(PcColour::LightGreen);
    console.writeLine("Datei \x81");
    console.write("\x01x");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_, &info);
    during = info.wAttributes;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, screen_);
  std::string written(64, '\0');
  DWORD read = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  ReadFile(file, written.data(), static_cast<DWORD>(written.size()), &read, nullptr);
  CloseHandle(file);
  written.resize(read);
  EXPECT_EQ(written, "Datei \x81\r\n\x01x");
  for (int row = 0; row < rows_; ++row) {
    EXPECT_EQ(text(row), u"") << "row " << row;
  }
  EXPECT_EQ(during, kBusyColours);
  EXPECT_EQ(attribute(0, rows_ - 1), kBusyColours); // cleared in the console's own colours
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(screen_, &info);
  EXPECT_EQ(info.wAttributes, kBusyColours);
}

TEST_F(ConsoleScreen, LeavesTheColoursAloneUnderNoColor) {
  fillBusy();
  _putenv_s("NO_COLOR", "1");
  {
    Console console;
    console.clear();
    console.setColours(PcColour::Yellow, PcColour::Red);
    console.writeLine("plain");
  }
  _putenv_s("NO_COLOR", "");
  EXPECT_EQ(text(0), u"plain");
  EXPECT_EQ(attribute(0, 0), kBusyColours);
  EXPECT_EQ(attribute(0, rows_ - 1), kBusyColours); // cleared in them too
}

// The session's console control handler, called as Windows calls it: on a
// thread of its own, while the program holds the console.
BOOL deliverConsoleEvent(DWORD event) {
  BOOL handled = FALSE;
  std::thread windowsThread([&handled, event] { handled = windows::onConsoleEvent(event); });
  windowsThread.join();
  return handled;
}

// Runs the program's console calls, which must return. Calls that are
// still waiting after five seconds wait for a lock that nobody gives back:
// the test fails, and the process ends there, as every later test would
// wait the same.
template <typename Calls> void expectToReturn(Calls calls) {
  std::atomic<bool> returned{false};
  std::thread program([&] {
    calls();
    returned = true;
  });
  for (int waited = 0; !returned && waited < 5000; waited += 10) {
    Sleep(10);
  }
  if (!returned) {
    ADD_FAILURE() << "the program's console calls never returned: a console lock was left held";
    std::fflush(stdout);
    std::_Exit(1);
  }
  program.join();
}

constexpr WORD kLightRedOnBlue = FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE;

// Ctrl-C and Ctrl-Break are ignored. A logoff or a shutdown reaches a
// program that a service started, which lives on after it: the console
// stays the program's, its texts and colours go on, and the end gives it
// back as usual.
TEST_F(ConsoleScreen, LeavesTheConsoleToTheProgramAfterEventsItLivesOn) {
  struct Case {
    DWORD event;
    const char *name;
    BOOL handled;
  } const cases[] = {
      {CTRL_C_EVENT, "Ctrl-C", TRUE},
      {CTRL_BREAK_EVENT, "Ctrl-Break", TRUE},
      {CTRL_LOGOFF_EVENT, "logoff", FALSE},
      {CTRL_SHUTDOWN_EVENT, "shutdown", FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetConsoleTextAttribute(screen_, kBusyColours);
    std::optional<Console> console(std::in_place);
    console->clear();
    console->setColours(PcColour::LightRed, PcColour::Blue);
    EXPECT_EQ(deliverConsoleEvent(c.event), c.handled);
    WORD during = 0;
    expectToReturn([&] {
      console->writeLine(c.name);
      CONSOLE_SCREEN_BUFFER_INFO info{};
      GetConsoleScreenBufferInfo(screen_, &info);
      during = info.wAttributes;
      console.reset();
    });
    EXPECT_EQ(text(0), std::u16string(c.name, c.name + std::strlen(c.name)));
    EXPECT_EQ(during, kLightRedOnBlue);
    CONSOLE_SCREEN_BUFFER_INFO after{};
    GetConsoleScreenBufferInfo(screen_, &after);
    EXPECT_EQ(after.wAttributes, kBusyColours);
  }
}

// Closing the window ends the process, which ctest runs on its own for it:
// the console is given back at once, and what the program does with the
// console before the end comes returns and leaves it alone.
class ConsoleClosing : public ConsoleScreen {};

TEST_F(ConsoleClosing, GivesTheConsoleBackAndLeavesItAloneToTheEnd) {
  SetConsoleTextAttribute(screen_, kBusyColours);
  std::optional<Console> console(std::in_place);
  console->clear();
  console->setColours(PcColour::LightRed, PcColour::Blue);
  console->writeLine("before");
  EXPECT_EQ(deliverConsoleEvent(CTRL_CLOSE_EVENT), FALSE); // the system's own handling ends it
  CONSOLE_SCREEN_BUFFER_INFO given{};
  GetConsoleScreenBufferInfo(screen_, &given);
  EXPECT_EQ(given.wAttributes, kBusyColours);
  expectToReturn([&] {
    console->setColours(PcColour::Yellow);
    console->clear();
    console->writeLine("after");
    console.reset();
  });
  EXPECT_EQ(text(0), u"before");
  EXPECT_EQ(text(1), u"");
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(screen_, &after);
  EXPECT_EQ(after.wAttributes, kBusyColours);
}

// The whole width of the buffer, `rows` rows from `top`.
SMALL_RECT rowsFrom(int top, int rows, int columns) {
  return {0, static_cast<SHORT>(top), static_cast<SHORT>(columns - 1),
          static_cast<SHORT>(top + rows - 1)};
}

class ConsoleWindow : public ConsoleScreen {
protected:
  // Gives the buffer `bufferRows` rows and puts the window at `window`;
  // false where this console cannot.
  bool arrange(int bufferRows, const SMALL_RECT &window) {
    const COORD size{static_cast<SHORT>(columns_), static_cast<SHORT>(bufferRows)};
    if (SetConsoleScreenBufferSize(screen_, size) == 0 ||
        SetConsoleWindowInfo(screen_, TRUE, &window) == 0) {
      return false;
    }
    window_ = window;
    return true;
  }

  // Writes a line, moves the window as the user would, writes another
  // line, and gives the window as it is then.
  SMALL_RECT writeAcrossAMove(const SMALL_RECT &moved) const {
    Console console;
    console.clear();
    console.writeLine("first");
    EXPECT_NE(SetConsoleWindowInfo(screen_, TRUE, &moved), 0) << GetLastError();
    console.writeLine("second");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_, &info);
    return info.srWindow;
  }
};

// A console in use has history above its window, and the user may scroll
// the window back into it (scroll bar, mouse wheel) while the program
// waits, which no event reports. The program's next text must not land in
// the history the user is reading: the window goes back to the program's
// screen, and the text lands there.
TEST_F(ConsoleWindow, AWindowScrolledBackIsBroughtBackBeforeTheNextText) {
  const int historyRows = 2 * rows_;
  const SMALL_RECT taken = rowsFrom(historyRows, rows_, columns_);
  if (!arrange(historyRows + rows_, taken)) {
    GTEST_SKIP() << "this console keeps no history above its window";
  }
  const std::u16string history(static_cast<std::size_t>(columns_), u'h');
  for (int row = 0; row < historyRows; ++row) {
    put(row - historyRows, history);
  }
  const SMALL_RECT after = writeAcrossAMove(rowsFrom(0, rows_, columns_));
  EXPECT_EQ(after.Top, taken.Top);
  EXPECT_EQ(text(0), u"first");
  EXPECT_EQ(text(1), u"second");
  for (int row = 0; row < historyRows; ++row) {
    EXPECT_EQ(text(row - historyRows), history) << "history row " << row;
  }
}

// A window made smaller or larger is a new screen, taken as it is: the
// text goes on from the cursor within it.
TEST_F(ConsoleWindow, AWindowOfAnotherSizeIsANewScreen) {
  if (!arrange(2 * rows_, rowsFrom(0, rows_, columns_))) {
    GTEST_SKIP() << "this console cannot change its window";
  }
  const SMALL_RECT smaller = rowsFrom(1, rows_ - 2, columns_);
  const SMALL_RECT after = writeAcrossAMove(smaller);
  EXPECT_EQ(after.Top, smaller.Top);
  EXPECT_EQ(after.Bottom, smaller.Bottom);
  EXPECT_EQ(text(0), u"first");
  EXPECT_EQ(text(1), u"second");
}

INPUT_RECORD keyEvent(bool down, WORD virtualKey, wchar_t character, DWORD keysHeld = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = keysHeld;
  return record;
}

DWORD eventsWaiting(HANDLE input) {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(input, &count);
  return count;
}

// The characters of the key events waiting in the input buffer.
std::wstring charactersWaiting(HANDLE input) {
  INPUT_RECORD records[64];
  DWORD count = 0;
  PeekConsoleInputW(input, records, static_cast<DWORD>(std::size(records)), &count);
  std::wstring characters;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == KEY_EVENT) {
      characters += records[i].Event.KeyEvent.uChar.UnicodeChar;
    }
  }
  return characters;
}

// Waits, for at most ten seconds, until `holds` is true.
template <typename Condition> bool awaitThat(Condition holds) {
  for (int waited = 0; waited < 10000; waited += 5) {
    if (holds()) {
      return true;
    }
    Sleep(5);
  }
  return false;
}

template <std::size_t Count> bool type(HANDLE input, const INPUT_RECORD (&records)[Count]) {
  DWORD written = 0;
  return WriteConsoleInputW(input, records, Count, &written) != 0 && written == Count;
}

constexpr DWORD kLineModes = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// The key wait, with keys typed on the console's input while it waits.
class KeyWait : public ConsoleScreen {
protected:
  void SetUp() override {
    ConsoleScreen::SetUp();
    if (IsSkipped()) {
      return;
    }
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(input_, &foundMode_) == 0) {
      GTEST_SKIP() << "no console input to wait on";
    }
    // Processed and line input on, with echo, as a console starts, so that
    // the wait taking the input over shows in the mode.
    SetConsoleMode(input_, foundMode_ | kLineModes);
  }

  void TearDown() override {
    if (input_ != INVALID_HANDLE_VALUE) {
      SetConsoleMode(input_, foundMode_);
      FlushConsoleInputBuffer(input_);
    }
    ConsoleScreen::TearDown();
  }

  // Whether the program holds the input for its key wait.
  bool waiting() const {
    DWORD mode = 0;
    return GetConsoleMode(input_, &mode) != 0 && (mode & ENABLE_PROCESSED_INPUT) == 0;
  }

  // Waits for a key while `typist` types on another thread, once the wait
  // has thrown away what was typed ahead: the input taken over, and a key
  // typed then gone. Whether the typist could type all it meant to.
  template <typename Typist> bool waitWhile(Typist typist) {
    FlushConsoleInputBuffer(input_);
    bool typed = false;
    std::thread typing([&] {
      const bool takenOver = awaitThat([&] { return waiting(); });
      GetConsoleMode(input_, &modeWhileWaiting_);
      const INPUT_RECORD typedAhead[] = {keyEvent(true, 'Y', L'y')};
      const bool flushed =
          type(input_, typedAhead) && awaitThat([&] { return eventsWaiting(input_) == 0; });
      typed = takenOver && flushed && typist();
      if (!typed) {
        // Something to end the wait with all the same.
        type(input_, typedAhead);
      }
    });
    {
      Console console;
      console.waitForKey();
    }
    typing.join();
    return typed;
  }

  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD foundMode_ = 0;
  DWORD modeWhileWaiting_ = 0;
};

// One key press that reaches the console as several events: the key going
// down and up, and what an input method or a virtual terminal sequence
// adds. The first ends the wait; the rest must not be left for the shell.
// The wait also takes its keys as keys, not as the sequences that virtual
// terminal input, which a parent may have left on, makes.
TEST_F(KeyWait, AKeyPressEndsTheWaitAndLeavesNothingOfItBehind) {
  const bool terminalInput =
      SetConsoleMode(input_, foundMode_ | ENABLE_VIRTUAL_TERMINAL_INPUT) != 0;
  DWORD given = 0;
  GetConsoleMode(input_, &given);
  const INPUT_RECORD keyPress[] = {
      keyEvent(true, 'X', L'x'), keyEvent(false, 'X', L'x'), keyEvent(true, 0, L'\x1b'),
      keyEvent(true, 0, L'['),   keyEvent(true, 0, L'A'),
  };
  ASSERT_TRUE(waitWhile([&] { return type(input_, keyPress); }))
      << "the key could not be typed while the program waited";
  // Wine's console may by then have added what the terminal brought, so
  // only the events of the key press are looked for.
  const std::wstring left = charactersWaiting(input_);
  EXPECT_EQ(left.find_first_of(L"x\x1b[A"), std::wstring::npos) << left.size() << " events left";
  DWORD after = 0;
  GetConsoleMode(input_, &after);
  EXPECT_EQ(after, given);
  EXPECT_EQ(given & kLineModes, kLineModes);
  // Without line input the console takes no key for itself (Ctrl+S and
  // Pause would suspend its output), and Ctrl-C is a key.
  EXPECT_EQ(modeWhileWaiting_ & kLineModes, 0U);
  if (terminalInput) {
    EXPECT_EQ(modeWhileWaiting_ & ENABLE_VIRTUAL_TERMINAL_INPUT, 0U);
  }
}

// Alt+196 typed on the numeric keypad is one key: the digits, typed with
// Alt held, do not end the wait; Alt going up with the character does, and
// the character is not left for the shell.
TEST_F(KeyWait, AnAltCodeEndsTheWaitWhenAltGoesUp) {
  const INPUT_RECORD digits[] = {
      keyEvent(true, VK_MENU, 0, LEFT_ALT_PRESSED),
      keyEvent(true, VK_NUMPAD1, 0, LEFT_ALT_PRESSED),
      keyEvent(false, VK_NUMPAD1, 0, LEFT_ALT_PRESSED),
      keyEvent(true, VK_NUMPAD9, 0, LEFT_ALT_PRESSED),
      keyEvent(false, VK_NUMPAD9, 0, LEFT_ALT_PRESSED),
      keyEvent(true, VK_NUMPAD6, 0, LEFT_ALT_PRESSED),
      keyEvent(false, VK_NUMPAD6, 0, LEFT_ALT_PRESSED),
  };
  const INPUT_RECORD altUp[] = {keyEvent(false, VK_MENU, L'\u00c4')};
  bool waitingAfterTheDigits = false;
  ASSERT_TRUE(waitWhile([&] {
    const bool typed = type(input_, digits);
    Sleep(300);
    waitingAfterTheDigits = waiting();
    return typed && type(input_, altUp);
  })) << "the key could not be typed while the program waited";
  EXPECT_TRUE(waitingAfterTheDigits) << "a digit of the Alt code ended the wait";
  EXPECT_EQ(charactersWaiting(input_).find(L'\u00c4'), std::wstring::npos);
}

TEST_F(ConsoleScreen, WaitsForKeysOnlyWhenKeyboardAndScreenAreTheConsole) {
  const Console console;
  EXPECT_EQ(console.canWaitForKey(), isConsoleScreen(GetStdHandle(STD_INPUT_HANDLE)));
}

} // namespace
} // namespace tagshift::runtime
