// The one place where console operations become terminal bytes (ANSI/VT).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tagshift::runtime::terminal {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// Blank the whole screen in the current colours and home the cursor.
inline constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
// Setting the region homes the cursor, so it is saved and restored around it.
inline constexpr std::string_view kResetScrollRegion = "\x1b"
                                                       "7\x1b[r\x1b"
                                                       "8";
// The terminal's own colours, as the shell had them.
inline constexpr std::string_view kDefaultColours = "\x1b[39;49m";
inline constexpr std::string_view kLineEnd = "\r\n";

// What the terminal named by TERM and the NO_COLOR convention allow.
struct Manners {
  bool controls = true; // any control sequence at all
  bool colours = true;  // colour sequences
};

// TERM unset, empty or "dumb" names a terminal that shows control sequences
// as text (an editor's shell buffer, a log); NO_COLOR set to anything but
// the empty text asks for no colours. Null stands for an unset variable.
Manners mannersFor(const char *term, const char *noColor);

// Control bytes gathered in a buffer of fixed size, so that a signal
// handler can build them: nothing here allocates or locks. What does not
// fit is dropped.
class ControlBytes {
public:
  void append(std::string_view bytes) noexcept;
  void appendNumber(int value) noexcept;
  std::string_view view() const noexcept { return {bytes_.data(), size_}; }

private:
  std::array<char, 96> bytes_{};
  std::size_t size_ = 0;
};

// SGR for a PC colour pair. Foreground 7 and background 0, the PC's normal
// colours, are the terminal's own default colours.
void appendColours(ControlBytes &bytes, int foreground, int background) noexcept;
std::string colours(int foreground, int background);

// Keeps the bottom row out of scrolling: the region of rows 1 to rows - 1.
std::string scrollRegionAboveBottomRow(int rows);

// The same region set again in the middle of a run, after a resize or when
// the terminal is taken back: the cursor keeps its place, and when it is on
// the bottom row the whole screen first scrolls up by one, so that the
// next text lands above that row. A terminal too small for the region
// scrolls as a whole.
void appendScrollRegionKeepingCursor(ControlBytes &bytes, int rows) noexcept;

} // namespace tagshift::runtime::terminal
