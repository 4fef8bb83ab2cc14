// The console: the text screen as the program sees it, in PC colours.
#pragma once

#include <string_view>

namespace tagshift::runtime {

class Console {
public:
  // PC colours at start: light grey on black.
  static constexpr int kNormalForeground = 7;
  static constexpr int kNormalBackground = 0;

  // Takes over the screen: standard output when it is a terminal; when it
  // is not, texts go to standard output and clearing, colours and the
  // cursor act on the controlling terminal, if there is one. The cursor is
  // hidden and the bottom row kept out of scrolling until the console goes,
  // and Ctrl-C or Ctrl-\ typed meanwhile no longer make the terminal throw
  // away output it has not shown yet.
  Console();
  Console(const Console &) = delete;
  Console &operator=(const Console &) = delete;
  // Gives the cursor back, lets the whole screen scroll again and the break
  // keys flush output as before; the colours stay as they are.
  ~Console();

  // Blanks the screen in the current colours and homes the cursor.
  void clear();
  // Sets the foreground (0 to 15) and keeps the background.
  void setColours(int foreground);
  // Sets the foreground (0 to 15) and the background (0 to 7).
  void setColours(int foreground, int background);
  // Writes code page 437 text, leaving the cursor behind it.
  void write(std::string_view text);
  // Writes the text and ends the line (CR LF).
  void writeLine(std::string_view text = {});

  // Whether a key press can be waited for: keyboard and screen are both the
  // terminal.
  bool canWaitForKey() const;
  // Pauses briefly, discards keys typed ahead (those of the pause too) and
  // waits for one key press (with its whole escape sequence), without echo.
  void waitForKey();

  // Makes the terminal usable again from a signal handler: cursor shown,
  // scrolling region reset, keyboard mode and break keys restored.
  // Async-signal-safe.
  static void restoreTerminalFromSignal() noexcept;

private:
  void sendControl(std::string_view bytes) const;

  int controlFd_ = -1;       // where clearing, colours and the cursor go
  bool ownsControlFd_ = false;
  bool textIsTerminal_ = false;
  int foreground_ = kNormalForeground;
  int background_ = kNormalBackground;
};

} // namespace tagshift::runtime
