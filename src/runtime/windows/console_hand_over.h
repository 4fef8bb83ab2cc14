// How the session's console control handler hands the console back: it
// runs on a thread of its own, while the program may be writing.
#pragma once

namespace tagshift::runtime::windows {

// Gives the console back as at the end (cursor, colours, modes as found)
// before the process ends, because its window is being closed (Windows
// sends the logoff and shutdown events to services only, but they are
// taken the same way should they come). The program writes nothing on the
// console after this: it waits until the process is ended.
void giveBackConsoleForEnd() noexcept;

} // namespace tagshift::runtime::windows
