// Sequential text files as the run-time system keeps them: read a line at a
// time through a 512-byte buffer, written a line at a time through another.
#pragma once

#include "runtime/host_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// Which bytes end a line: a CR (with one LF right after it), as the DOS
// program reads; or also a lone LF, for files saved on Unix.
enum class LineEnds : std::uint8_t { CarriageReturn, AlsoLineFeed };

// How a line ended: CR LF, a CR alone, an LF alone (only where an LF ends
// lines), or with the text (its physical end or a Ctrl-Z).
enum class LineEnd : std::uint8_t { CrLf, Cr, Lf, EndOfText };

// Splits a byte stream into lines. A CR ends the line; one LF right after
// it belongs to the line end. An LF elsewhere is an ordinary byte, and so is
// a CR right after such an LF, unless lone LFs end lines too. NULs are
// dropped. The text ends at the physical end or at the first Ctrl-Z, of
// which nothing is read. What a report needs of the reading is kept on the
// way: each line's end, the NULs dropped, where a Ctrl-Z stood.
class LineReader {
public:
  explicit LineReader(ByteBlockSource &source, LineEnds ends = LineEnds::CarriageReturn)
      : source_(source), lineFeedEnds_(ends == LineEnds::AlsoLineFeed) {}

  // Reads the next line, without its line end, into `line`. Raises 62 when
  // nothing is left and 5 when the line reaches the longest string.
  void readLine(std::string &line) {
    if (lineFeedEnds_) {
      readLineEndingAt<true>(line);
    } else {
      readLineEndingAt<false>(line);
    }
  }

  // Whether the text has ended: no byte left before the physical end or a
  // Ctrl-Z. Looks at the next byte without taking it.
  bool atEnd();

  // How the line last read ended.
  LineEnd lastLineEnd() const { return lastLineEnd_; }
  // The NUL bytes dropped so far.
  std::uint64_t nulBytesDropped() const { return nulBytesDropped_; }
  // Whether a Ctrl-Z has ended the text, and its offset from the first
  // byte of the stream.
  bool endedAtCtrlZ() const { return endedAtCtrlZ_; }
  std::uint64_t ctrlZOffset() const { return ctrlZOffset_; }

private:
  template <bool LineFeedEnds> void readLineEndingAt(std::string &line);
  bool refill();
  void appendToLine(std::string &line, const char *bytes, std::size_t count);
  LineEnd takeLineFeedAfterReturn();
  void endAtCtrlZ();
  void endLineAtCtrlZ();

  ByteBlockSource &source_;
  std::array<char, kFileBufferSize> buffer_{};
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::uint64_t blockOffset_ = 0; // of buffer_[0] in the stream
  std::uint64_t nulBytesDropped_ = 0;
  std::uint64_t ctrlZOffset_ = 0;
  bool lineFeedEnds_;
  bool physicalEnd_ = false;
  bool textEnded_ = false;
  bool endedAtCtrlZ_ = false;
  LineEnd lastLineEnd_ = LineEnd::EndOfText;
};

// The source: opened for sequential reading, others allowed to read only.
class InputTextFile : private ByteBlockSource {
public:
  // Opens a DOS name; raises the run-time error of a failure.
  explicit InputTextFile(std::string_view dosName);
  // Takes a source already opened by the host's own name.
  InputTextFile(HostFile file, FileIdentity identity, LineEnds ends);
  InputTextFile(const InputTextFile &) = delete;
  InputTextFile &operator=(const InputTextFile &) = delete;

  void readLine(std::string &line) { reader_.readLine(line); }
  bool atEnd() { return reader_.atEnd(); }
  FileIdentity identity() const { return identity_; }
  const LineReader &reader() const { return reader_; }
  const HostFile &file() const { return file_; }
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
  // Takes a new file already made for it, empty.
  explicit OutputTextFile(HostFile file);
  OutputTextFile(const OutputTextFile &) = delete;
  OutputTextFile &operator=(const OutputTextFile &) = delete;
  // A file still open is closed with its buffer written out, as at a stop.
  ~OutputTextFile();

  // Writes the bytes as they are, then CR LF.
  void writeLine(std::string_view line);
  // Writes out the buffer and hands all of it to the disk itself, so that
  // the file is complete on the disk before it is put in its place.
  void flushToDisk();
  // Writes out the buffer and closes the file.
  void close();

private:
  void put(std::string_view bytes);
  void writeBuffer();
  // Closes the file at once after a failed write: it keeps what the system
  // took, and nothing more is tried on it, not even at the stop.
  void closeAfterFailure();

  HostFile file_;
  std::array<char, kFileBufferSize> buffer_{};
  std::size_t used_ = 0;
};

} // namespace tagshift::runtime
