// The process-wide settings a run holds from start to stop: break checking
// off, and the host's events that must not cost the screen or the output.
// One implementation per host.
#pragma once

namespace tagshift::runtime {

class Session {
public:
  // On POSIX: closed standard descriptors are taken by /dev/null; Ctrl-C and Ctrl-\ are
  // ignored; a broken pipe and a file-size limit become write errors; every other signal that
  // would end the program leaves the terminal usable first. Ctrl-Z (and a stop for reading or
  // writing the terminal from the background) gives the terminal back before the program stops;
  // it is taken again when the program goes on in the foreground, and a continue that comes
  // while the stop is made is never lost to it. A resize keeps the bottom row out of scrolling
  // at the new size.
  // On Windows: Ctrl-C and Ctrl-Break are ignored; a hardware failure is an error, never a
  // message box; closing the console window or ending the session gives the console back
  // before the program ends.
  Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  // Restores break checking as it was found.
  ~Session();
};

} // namespace tagshift::runtime
