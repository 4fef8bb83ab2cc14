// The process-wide settings a run holds from start to stop: break checking
// off, and signals that must not cost the terminal or the output.
#pragma once

#include <csignal>

namespace tagshift::runtime {

class Session {
public:
  // Closed standard descriptors are taken by /dev/null; Ctrl-C and Ctrl-\ are ignored; a broken
  // pipe and a file-size limit become write errors; SIGTERM and SIGHUP leave the terminal usable.
  // Ctrl-Z (and a stop for reading or writing the terminal from the background) gives the
  // terminal back before the program stops; it is taken again when the program goes on in the
  // foreground. A resize keeps the bottom row out of scrolling at the new size.
  Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  // Restores break checking as it was found.
  ~Session();

private:
  struct sigaction interruptAction_ {};
  struct sigaction quitAction_ {};
};

} // namespace tagshift::runtime
