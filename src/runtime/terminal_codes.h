// The one place where console operations become terminal bytes (ANSI/VT).
#pragma once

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
inline constexpr std::string_view kLineEnd = "\r\n";

// SGR for a PC colour pair. Foreground 7 and background 0, the PC's normal
// colours, are the terminal's own default colours.
std::string colours(int foreground, int background);

// Keeps the bottom row out of scrolling: the region of rows 1 to rows - 1.
std::string scrollRegionAboveBottomRow(int rows);

} // namespace tagshift::runtime::terminal
