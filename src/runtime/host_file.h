// The host's file services under the text files: opening by DOS name with
// DOS's sharing rules, block reads and writes, closing. Each host has its
// own implementation (posix/, windows/); a refusal raises its run-time error.
#pragma once

#include "runtime/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tagshift::runtime {

// An open file of the host, closed when it goes: a descriptor on POSIX, a
// HANDLE on Windows. -1 is no file on both (it is INVALID_HANDLE_VALUE).
class HostFile {
public:
  using Native = std::intptr_t;
  static constexpr Native kNoFile = -1;

  HostFile() = default;
  explicit HostFile(Native native) : native_(native) {}
  HostFile(HostFile &&other) noexcept : native_(other.release()) {}
  HostFile &operator=(HostFile &&other) noexcept {
    if (this != &other) {
      close();
      native_ = other.release();
    }
    return *this;
  }
  HostFile(const HostFile &) = delete;
  HostFile &operator=(const HostFile &) = delete;
  ~HostFile() { close(); }

  Native get() const { return native_; }
  bool isOpen() const { return native_ != kNoFile; }
  Native release() {
    const Native native = native_;
    native_ = kNoFile;
    return native;
  }
  // Closes now; returns 0 or the host's error code of a failed close.
  int close();

private:
  Native native_ = kNoFile;
};

// Opens the source for reading; others may go on reading it, but a file
// that another program writes is refused (70). Refuses a directory, and a
// file that is known to be the program's own standard output (75), before
// anything else is opened.
HostFile openSourceFile(std::string_view dosName, FileIdentity &identity);

// Opens the destination for writing, creating a missing file, and holds it
// alone: another program that has it open is refused (70), on Windows once
// it has held the file for a quarter of a second, and so is the
// source itself where its identity is unknown. A file that is known to be
// `source` under another name, the program's own standard output, or an
// existing file that nobody may write, is refused (75) before anything is
// cut; otherwise the file is emptied once it is held. (A redirection that
// cmd opened holds the file as another program does: 70.)
HostFile openDestinationFile(std::string_view dosName, FileIdentity source);

// Reads at most `capacity` bytes; 0 means the physical end. A file that
// grew meanwhile is read on to its new end; one whose end now lies below
// the position read to was cut under the reader (57).
std::size_t readFileBlock(const HostFile &file, char *buffer, std::size_t capacity);

// Where a read found the end of a file of `size` bytes after reading to
// `readPosition`: an end below that position means that what the file held
// there was taken away while it was read, a failed read rather than the
// end of its text (57).
void refuseEndOfCutFile(std::uint64_t size, std::uint64_t readPosition);

// What a write achieved: `error` is the host's error code of a refused
// write, else 0, and then `written` may be short of the count asked for
// when the disk is full.
struct BlockWrite {
  std::size_t written = 0;
  int error = 0;
};
BlockWrite writeFileBlock(const HostFile &file, const char *bytes, std::size_t count);

} // namespace tagshift::runtime
