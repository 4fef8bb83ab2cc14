// Runs the built program as a user's shell would, but detached from any
// terminal, and collects what it leaves behind.
#pragma once

#include "support/child_process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tagshift::e2e {

// A program and its arguments as execv takes them. `argv()` points into the
// strings kept beside it, so a command line is moved, never copied.
class CommandLine {
public:
  CommandLine() = default;
  // `words` as argv, the first of them the file to exec: the program, or a
  // launcher such as wine that starts it.
  explicit CommandLine(std::vector<std::string> words);
  CommandLine(const std::filesystem::path &binary, const std::vector<std::string> &arguments);
  CommandLine(CommandLine &&) = default;
  CommandLine &operator=(CommandLine &&) = default;
  CommandLine(const CommandLine &) = delete;
  CommandLine &operator=(const CommandLine &) = delete;

  const char *binary() const { return words_.front().c_str(); }
  char *const *argv() const { return argv_.data(); }

private:
  std::vector<std::string> words_; // the binary first, as argv[0]
  std::vector<char *> argv_;
};

// How the program ended and what it wrote to its two output channels.
struct ProgramRun : test_support::Ending {
  // The most memory the program held at once, as last seen while it ran
  // (sampled, so a run that ends at once may show 0).
  long peakMemoryKib = 0;
  std::string standardOutput;
  std::string standardError;
};

enum class OutputChannel {
  Captured,   // a file the runner reads back afterwards
  BrokenPipe, // a pipe whose reading end is closed: every write fails
  FullDevice, // /dev/full: every write fails for want of room
  Closed,     // no descriptor 1 at all
  File,       // RunOptions::outputFile, opened as the shell's > or >> opens it
};

struct RunOptions {
  std::filesystem::path workingDirectory;
  // The child removes its working directory after entering it, so the
  // program starts in a directory that no longer exists.
  bool removeWorkingDirectory = false;
  OutputChannel standardOutput = OutputChannel::Captured;
  // For OutputChannel::File: the file, and whether it is appended to (>>)
  // rather than emptied first (>).
  std::filesystem::path outputFile;
  bool appendToOutputFile = false;
  // No descriptor 0 instead of /dev/null.
  bool standardInputClosed = false;
  // The most file descriptors the program may hold at once, when set.
  std::optional<unsigned> openFileLimit;
  // The largest file the program may write, in bytes, when set.
  std::optional<std::uint64_t> fileSizeLimit;
  // Run as the unprivileged user nobody when the test runs as the
  // superuser, whom file permissions do not stop.
  bool unprivileged = false;
  // The file mode creation mask the program starts with, when set.
  std::optional<mode_t> fileCreationMask;
  // NAME=value entries that replace or add to the test's own environment.
  std::vector<std::string> environment;
  // The program is killed when it runs longer.
  std::chrono::seconds timeLimit = std::chrono::seconds(30);
};

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes away.
class TemporaryDirectory {
public:
  TemporaryDirectory();
  // Under `parent` instead, for files too large for the temporary folder;
  // its name is `namePrefix` and six random characters.
  explicit TemporaryDirectory(const std::filesystem::path &parent,
                              std::string_view namePrefix = "tagshift-e2e-");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory &) = delete;
  TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;

  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Starts `binary` with `arguments` (argv[1] onwards) in a new session
// without a controlling terminal, standard input from /dev/null, and waits
// for it to end.
ProgramRun runProgram(const std::filesystem::path &binary,
                      const std::vector<std::string> &arguments, const RunOptions &options);
// The same for a command line of whole words, the file to exec first.
ProgramRun runProgram(const std::vector<std::string> &words, const RunOptions &options);

// The same, started in the background: several runs may overlap. A run not
// waited for is killed when the object goes away.
class RunningProgram {
public:
  RunningProgram(const std::filesystem::path &binary, const std::vector<std::string> &arguments,
                 const RunOptions &options);
  RunningProgram(const std::vector<std::string> &words, const RunOptions &options);
  ~RunningProgram();
  RunningProgram(const RunningProgram &) = delete;
  RunningProgram &operator=(const RunningProgram &) = delete;

  // Waits for the program to end (killing it after the time limit).
  ProgramRun wait();

private:
  struct Channels;
  std::unique_ptr<Channels> channels_;
  std::unique_ptr<TemporaryDirectory> programCopy_; // for an unprivileged run
  std::filesystem::path binary_;
  int child_ = -1;
  std::chrono::steady_clock::time_point deadline_;
};

// Files as exact bytes, with no translation of line ends.
void writeFile(const std::filesystem::path &file, std::string_view bytes);
std::string readFile(const std::filesystem::path &file);

// The test's own environment without the variables named in `removed`,
// and with `overrides` (NAME=value) in place of the entries of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string> &overrides,
                                         const std::vector<std::string> &removed = {});

// Whether a directory entry of that name exists (a dangling link counts).
bool entryExists(const std::filesystem::path &entry);

} // namespace tagshift::e2e
