// Sequential text files as the run-time system keeps them: read a line at a
// time through a 512-byte buffer, written a line at a time through another.
#pragma once

#include "runtime/host_file.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tagshift::runtime {

inline constexpr std::size_t kFileBufferSize = 512;

// Where a line reader gets its bytes from.
class ByteBlockSource {
public:
  virtual ~ByteBlockSource() = default;
  // Fills at most `capacity` bytes; 0 means the physical end.
  virtual std::size_t readBlock(char *buffer, std::size_t capacity) = 0;
};

// Splits a byte stream into lines. A CR ends the line; one LF right after
// it belongs to the line end. An LF elsewhere is an ordinary byte, and so is
// a CR right after such an LF. NULs are dropped. The text ends at the
// physical end or at the first Ctrl-Z, of which nothing is read.
class LineReader {
public:
  explicit LineReader(ByteBlockSource &source) : source_(source) {}

  // Reads the next line, without its line end, into `line`. Raises 62 when
  // nothing is left and 5 when the line reaches the longest string.
  void readLine(std::string &line);

  // Whether the text has ended: no byte left before the physical end or a
  // Ctrl-Z. Looks at the next byte without taking it.
  bool atEnd();

private:
  bool refill();
  void appendToLine(std::string &line, const char *bytes, std::size_t count);
  void takeLineFeedAfterReturn();

  ByteBlockSource &source_;
  std::array<char, kFileBufferSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool physicalEnd_ = false;
  bool textEnded_ = false;
};

// The source: opened for sequential reading, others allowed to read only.
class InputTextFile : private ByteBlockSource {
public:
  // Opens a DOS name; raises the run-time error of a failure.
  explicit InputTextFile(std::string_view dosName);
  InputTextFile(const InputTextFile &) = delete;
  InputTextFile &operator=(const InputTextFile &) = delete;

  void readLine(std::string &line) { reader_.readLine(line); }
  bool atEnd() { return reader_.atEnd(); }
  FileIdentity identity() const { return identity_; }
  void close();

private:
  std::size_t readBlock(char *buffer, std::size_t capacity) override;

  FileIdentity identity_; // set while file_ is opened, so it comes first
  HostFile file_;
  LineReader reader_{*this};
};

// The destination: opened for sequential writing with no sharing, emptied,
// and written through a 512-byte buffer.
class OutputTextFile {
public:
  // Opens a DOS name; refuses a file that is `source` itself, or an existing
  // file that nobody may write (75), before anything is cut or written.
  OutputTextFile(std::string_view dosName, FileIdentity source);
  OutputTextFile(const OutputTextFile &) = delete;
  OutputTextFile &operator=(const OutputTextFile &) = delete;
  // A file still open is closed with its buffer written out, as at a stop.
  ~OutputTextFile();

  // Writes the bytes as they are, then CR LF.
  void writeLine(std::string_view line);
  // Writes out the buffer and closes the file.
  void close();

private:
  void put(std::string_view bytes);
  void writeBuffer();
  [[noreturn]] void fail(int hostError);

  HostFile file_;
  std::array<char, kFileBufferSize> buffer_{};
  std::size_t used_ = 0;
};

} // namespace tagshift::runtime
