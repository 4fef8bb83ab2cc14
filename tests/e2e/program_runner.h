// Runs the built program as a user's shell would, but detached from any
// terminal, and collects what it leaves behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::e2e {

// How the program ended and what it wrote to its two output channels.
struct ProgramRun {
  bool exitedNormally = false;
  int exitStatus = -1;       // valid when exitedNormally
  int terminatingSignal = 0; // valid when the program died by a signal
  bool timedOut = false;     // killed because it did not end in time
  std::string standardOutput;
  std::string standardError;
};

enum class OutputChannel {
  Captured,   // a file the runner reads back afterwards
  BrokenPipe, // a pipe whose reading end is closed: every write fails
  FullDevice, // /dev/full: every write fails for want of room
  Closed,     // no descriptor 1 at all
};

struct RunOptions {
  std::filesystem::path workingDirectory;
  // The child removes its working directory after entering it, so the
  // program starts in a directory that no longer exists.
  bool removeWorkingDirectory = false;
  OutputChannel standardOutput = OutputChannel::Captured;
  // No descriptor 0 instead of /dev/null.
  bool standardInputClosed = false;
  // The most file descriptors the program may hold at once, when set.
  std::optional<unsigned> openFileLimit;
};

// Starts `binary` with `arguments` (argv[1] onwards) in a new session
// without a controlling terminal, standard input from /dev/null, and waits
// for it to end.
ProgramRun runProgram(const std::filesystem::path &binary,
                      const std::vector<std::string> &arguments, const RunOptions &options);

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes away.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Files as exact bytes, with no translation of line ends.
void writeFile(const std::filesystem::path &file, std::string_view bytes);
std::string readFile(const std::filesystem::path &file);

// Whether a directory entry of that name exists (a dangling link counts).
bool entryExists(const std::filesystem::path &entry);

} // namespace tagshift::e2e
