// The process-wide settings a run holds from start to stop: break checking
// off, and the host's events that must not cost the screen or the output.
// One implementation per host.
#pragma once

namespace tagshift::runtime {

class Session {
public:
  // Takes the settings for the run. The program's output is all it has to
  // show for a run, and the screen all the user has to read it: so no
  // break, signal or console event may end the run before the screen is
  // given back, or cut the output short without a run-time error.
  Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  // Restores break checking as it was found.
  ~Session();
};

} // namespace tagshift::runtime
