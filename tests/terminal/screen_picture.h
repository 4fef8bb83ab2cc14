// A terminal screen as a picture: an SVG drawing of every cell of a
// TerminalModel on a fixed grid, in the PC's 16 colours, for the README.
// The same screen always gives the same bytes, so a picture checked in can
// be compared with the program's screen of today.
#pragma once

#include "terminal_model.h"

#include <string>
#include <string_view>

namespace tagshift::terminal {

// The picture of the whole screen. The terminal's own default colours are
// drawn as the PC's normal light grey on black, the colours the program
// leaves to them. `title` names the picture for a reader that cannot see it.
std::string screenPicture(const TerminalModel &screen, std::string_view title);

} // namespace tagshift::terminal
