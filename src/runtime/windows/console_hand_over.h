// How the session's console control handler hands the console back: it
// runs on a thread of its own, while the program may be writing.
#pragma once

namespace tagshift::runtime::windows {

// Gives the console back as at the end (cursor, colours, modes as found)
// before the process ends, because its window is being closed. The program
// writes nothing on the console after this, and none of its console
// operations waits for the end: each finds the console given back and
// does nothing. This is all the handler may call: it waits for the
// console's lock a second at most, and then touches only what was found,
// which the program's stalled console call does not (console.cpp).
void giveBackConsoleForEnd() noexcept;

} // namespace tagshift::runtime::windows
