// The console: the text screen as the program sees it, in PC colours.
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

  // Takes over the screen: standard output when it is a terminal; when it
  // is not, texts go to standard output and clearing, colours and the
  // cursor act on the controlling terminal, if there is one. The cursor is
  // hidden and the bottom row kept out of scrolling until the console goes.
  // In the terminal's foreground the terminal also stops echoing keys
  // (they wait for the shell), and Ctrl-C or Ctrl-\ typed meanwhile no
  // longer make it throw away output it has not shown yet. TERM and
  // NO_COLOR say which control sequences the terminal gets: none for a
  // dumb terminal, none for colours under NO_COLOR.
  Console();
  Console(const Console &) = delete;
  Console &operator=(const Console &) = delete;
  // Gives the terminal back after the last text: cursor shown, the whole
  // screen scrolling, the terminal's own colours, its modes as found.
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

  // For the signal handlers; each is async-signal-safe and works from the
  // background without being stopped for it.
  //
  // Gives the terminal back as at the end, before the program ends or
  // stops by a signal.
  static void giveBackTerminalFromSignal() noexcept;
  // Takes the terminal again after a stop, but only in its foreground:
  // from the background it is left to the shell.
  static void takeBackTerminalFromSignal() noexcept;
  // Keeps the bottom row out of scrolling at the terminal's new size.
  static void followResizeFromSignal() noexcept;

private:
  void sendControl(std::string_view bytes) const;

  bool ownsControlFd_ = false;
};

} // namespace tagshift::runtime
