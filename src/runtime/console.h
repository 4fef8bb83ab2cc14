// The console: the text screen as the program sees it, in PC colours. One
// implementation per host: a terminal on POSIX, the Windows console.
#pragma once

#include <cstdint>
#include <string_view>

namespace tagshift::runtime {

// The PC text palette, numbered as the screen's colour attributes number it.
enum class PcColour : std::uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

class Console {
public:
  // PC colours at start: light grey on black.
  static constexpr PcColour kNormalForeground = PcColour::LightGrey;
  static constexpr PcColour kNormalBackground = PcColour::Black;

  // Takes over the screen: standard output when it is the screen; when it
  // is not, texts go to standard output as they are, and clearing and the
  // cursor act on the screen (the controlling terminal, or the Windows
  // console), if there is one, but colours do not: they would colour what
  // another program writes there. The cursor is hidden and the bottom
  // row kept out of scrolling until the console goes.
  // On POSIX, in the terminal's foreground the terminal also stops echoing
  // keys (they wait for the shell), and Ctrl-C or Ctrl-\ typed meanwhile no
  // longer make it throw away output it has not shown yet. TERM and
  // NO_COLOR say which control sequences the terminal gets: none for a
  // dumb terminal, none for colours under NO_COLOR.
  Console();
  Console(const Console &) = delete;
  Console &operator=(const Console &) = delete;
  // Gives the screen back after the last text: cursor shown, the whole
  // screen scrolling, the screen's own colours, its modes as found.
  ~Console();

  // Blanks the screen in the current colours and homes the cursor.
  void clear();
  // Sets the foreground and keeps the background.
  void setColours(PcColour foreground);
  // Sets the foreground and the background; a background takes only the
  // eight dark colours, as on the PC.
  void setColours(PcColour foreground, PcColour background);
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

private:
  // Whether the console opened a device of its own for clearing, colours
  // and the cursor (standard output being redirected), to close at the end.
  bool ownsControlDevice_ = false;
};

// For a program that writes plain lines and holds no Console: when its
// console is its own (consoleIsOwn, host_paths.h), its window closes as it
// ends, so this writes an empty line and the UTF-8 `prompt` there and waits
// for one key press as Console::waitForKey does. Returns whether it waited;
// never where keyboard or standard output is no console, and never on
// POSIX, where a terminal always has the shell that started the program.
bool waitForKeyBeforeClosing(std::string_view prompt);

} // namespace tagshift::runtime
