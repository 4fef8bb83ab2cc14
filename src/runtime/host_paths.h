// Files by the host's own names, for a program that takes today's file
// names (any length, any characters, any extension) where the DOS names of
// host_file.h take eight letters: the arguments as the host hands them
// over, folders listed and made, a source opened, and a destination
// written beside its final name and put in its place only when complete.
// The files are the same HostFile, read and written by the same
// readFileBlock and writeFileBlock. Each host implements the calls in its
// own folder (posix/host_paths.cpp, windows/host_paths.cpp); a failure
// raises its run-time error with the host's own error code in it.
#pragma once

#include "runtime/file_identity.h"
#include "runtime/host_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime {

// A path as the host names it, kept without loss: on POSIX its bytes as
// given (normally UTF-8), on Windows its UTF-16 units as WTF-8 (UTF-8 that
// also carries a surrogate without its partner), turned back into UTF-16
// for every call to the system.
class HostPath {
public:
  HostPath() = default;
  explicit HostPath(std::string native) : native_(std::move(native)) {}

  const std::string &native() const { return native_; }
  bool empty() const { return native_.empty(); }
  bool operator==(const HostPath &) const = default;

private:
  std::string native_;
};

// The program's arguments (after its name), as the host hands them over:
// argv on POSIX; on Windows the UTF-16 command line, split by Windows' own
// rules for quotes and backslashes.
std::vector<HostPath> hostArguments(std::span<const char *const> arguments);

// Paths built and shown the host's way: a name below a folder ("" is the
// current folder), the folder a path lies in ("" for a bare name), its
// last component, and the path as the report shows it (valid UTF-8, with
// U+FFFD for what is no character). The rules are plain text work in
// host_path_rules.cpp, tested for both hosts' separators on every host.
HostPath pathBelow(const HostPath &folder, const HostPath &name);
HostPath folderOf(const HostPath &path);
HostPath lastComponentOf(const HostPath &path);
std::string displayNameOf(const HostPath &path);

// What a path names, links followed.
enum class EntryKind : std::uint8_t { Missing, File, Folder, Other };
EntryKind entryKindOf(const HostPath &path);

// The identity of what a path names (links followed); unknown when it
// cannot be looked at.
FileIdentity identityOfPath(const HostPath &path);

// The names in a folder, "." and ".." left out, in the order the system
// gives them. Raises the run-time error of a folder that cannot be read.
std::vector<HostPath> folderEntries(const HostPath &folder);

// Makes the folder unless it exists; the folder above it must exist.
void makeFolder(const HostPath &folder);

// Opens a source for reading, as openSourceFile does a DOS name: others may
// go on reading it, a directory is refused (75).
HostFile openSourceAt(const HostPath &path, FileIdentity &identity);

// The length of an open file, and a read at a byte offset that leaves the
// file's own position where it is (for a record at the file's end, read
// while the text is still being read). A failure raises its run-time error
// at ReadSource.
std::uint64_t fileSizeOf(const HostFile &file);
std::size_t readFileAt(const HostFile &file, std::uint64_t offset, char *buffer,
                       std::size_t capacity);

// A new file in `folder`, made for this run alone (it did not exist), with
// the permissions a new file gets; its path is set into `path`.
HostFile createTemporaryIn(const HostPath &folder, std::string_view namePrefix, HostPath &path);

// The settings of a run that makes temporary files, held from its start to
// its stop. A signal or console event that ends the program (Ctrl-C, a
// hangup, a termination, the console window closed) first removes the
// temporary file made by createTemporaryIn that has not yet been replaced
// or removed, so that an interrupted run leaves none behind; a report
// written into a closed pipe fails quietly, and an output that meets a
// file-size limit fails its write, instead of ending the run. On Windows a
// hardware failure is an error of its file, never a message box.
class TemporaryFileSession {
public:
  TemporaryFileSession();
  TemporaryFileSession(const TemporaryFileSession &) = delete;
  TemporaryFileSession &operator=(const TemporaryFileSession &) = delete;
  // Puts back what it took.
  ~TemporaryFileSession();
};

// Hands what has been written to the disk itself, and raises the run-time
// error of a disk that failed to take it.
void flushToDisk(const HostFile &file);

// Puts `from` in the place of `to`, replacing a file there in one step.
void replaceFile(const HostPath &from, const HostPath &to);

// Removes a file; a failure is left unreported (the caller is cleaning up).
void removeFileQuietly(const HostPath &path) noexcept;

// Plain lines for a program with today's manners, as UTF-8: results to
// standard output, usage errors to standard error. On a Windows console
// they are written as the console's own characters. A failing stream is
// left alone.
void writeOutputLine(std::string_view utf8);
void writeErrorLine(std::string_view utf8);

// Whether the console is the program's own, with no shell behind it
// (started from Explorer): on Windows, GetConsoleProcessList finds no other
// process on it. Never on POSIX, where a terminal always has its shell.
bool consoleIsOwn();

// The system's own message for one of its error codes (strerror on POSIX,
// FormatMessage on Windows), as UTF-8 without a line end.
std::string hostErrorMessage(int hostError);

} // namespace tagshift::runtime
