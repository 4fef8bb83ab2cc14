#include "runtime/text_file.h"

#include "runtime/byte_scan.h"
#include "runtime/host_error.h"
#include "runtime/host_paths.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"

#include <algorithm>
#include <cstring>

namespace tagshift::runtime {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A'; // Ctrl-Z
constexpr char kNul = '\0';

// The next byte that stops a run of ordinary line bytes: a lone LF too
// where it ends lines.
template <bool LineFeedEnds> const char *findSpecial(const char *begin, const char *end) {
  if constexpr (LineFeedEnds) {
    return findFirstOf<kCarriageReturn, kNul, kEndOfText, kLineFeed>(begin, end);
  } else {
    return findFirstOf<kCarriageReturn, kNul, kEndOfText>(begin, end);
  }
}

} // namespace

// ---- LineReader

bool LineReader::refill() {
  if (physicalEnd_) {
    return false;
  }
  blockOffset_ += length_;
  position_ = 0;
  length_ = source_.readBlock(buffer_.data(), buffer_.size());
  physicalEnd_ = length_ == 0;
  return !physicalEnd_;
}

bool LineReader::atEnd() {
  if (textEnded_) {
    return true;
  }
  if (position_ == length_ && !refill()) {
    textEnded_ = true;
  } else if (buffer_[position_] == kEndOfText) {
    endAtCtrlZ();
  }
  return textEnded_;
}

void LineReader::endLineAtCtrlZ() {
  endAtCtrlZ();
  lastLineEnd_ = LineEnd::EndOfText;
}

void LineReader::endAtCtrlZ() {
  textEnded_ = true;
  endedAtCtrlZ_ = true;
  ctrlZOffset_ = blockOffset_ + position_;
}

void LineReader::appendToLine(std::string &line, const char *bytes, std::size_t count) {
  // A line as long as the longest string no longer fits with its line end.
  if (line.size() + count >= kMaxTextLength) {
    raiseRunTimeError(ErrorNumber::IllegalFunctionCall, ErrorSite::ReadLine);
  }
  line.append(bytes, count);
}

inline LineEnd LineReader::takeLineFeedAfterReturn() {
  if (position_ == length_ && !refill()) {
    return LineEnd::Cr;
  }
  if (buffer_[position_] != kLineFeed) {
    return LineEnd::Cr;
  }
  ++position_;
  return LineEnd::CrLf;
}

template <bool LineFeedEnds> void LineReader::readLineEndingAt(std::string &line) {
  if (atEnd()) {
    raiseRunTimeError(ErrorNumber::InputPastEnd, ErrorSite::ReadLine);
  }
  line.clear();
  bool afterLineFeed = false;
  for (;;) {
    if (position_ == length_ && !refill()) {
      lastLineEnd_ = LineEnd::EndOfText;
      return;
    }
    const char *run = buffer_.data() + position_;
    const char *stop = findSpecial<LineFeedEnds>(run, buffer_.data() + length_);
    if (stop != run) {
      appendToLine(line, run, static_cast<std::size_t>(stop - run));
      afterLineFeed = stop[-1] == kLineFeed;
    }
    position_ = static_cast<std::size_t>(stop - buffer_.data());
    if (position_ == length_) {
      continue;
    }
    const char byte = *stop;
    if (byte == kEndOfText) {
      endLineAtCtrlZ();
      return;
    }
    ++position_;
    if (byte == kNul) {
      ++nulBytesDropped_;
      afterLineFeed = false;
      continue;
    }
    // A CR right after an LF is ordinary; any other stop ends the line.
    if (afterLineFeed) {
      appendToLine(line, stop, 1);
      afterLineFeed = false;
      continue;
    }
    lastLineEnd_ = LineFeedEnds && byte == kLineFeed ? LineEnd::Lf : takeLineFeedAfterReturn();
    return;
  }
}

template void LineReader::readLineEndingAt<false>(std::string &line);
template void LineReader::readLineEndingAt<true>(std::string &line);

// ---- InputTextFile

InputTextFile::InputTextFile(std::string_view dosName)
    : file_(openSourceFile(dosName, identity_)) {}

InputTextFile::InputTextFile(HostFile file, FileIdentity identity, LineEnds ends)
    : identity_(identity), file_(std::move(file)), reader_(*this, ends) {}

std::size_t InputTextFile::readBlock(char *buffer, std::size_t capacity) {
  return readFileBlock(file_, buffer, capacity);
}

void InputTextFile::close() {
  if (const int error = file_.close(); error != 0) {
    raiseHostError(FileOperation::Read, error, ErrorSite::CloseSource);
  }
}

// ---- OutputTextFile

OutputTextFile::OutputTextFile(std::string_view dosName, FileIdentity source)
    : file_(openDestinationFile(dosName, source)) {}

OutputTextFile::OutputTextFile(HostFile file) : file_(std::move(file)) {}

OutputTextFile::~OutputTextFile() {
  // The last resort: a run that stops closes its destination itself, so
  // that a failing close is reported beside what stopped it. Here the run
  // is already ending with its own message or report.
  try {
    writeBuffer();
  } catch (const RunTimeError &) {
  }
  file_.close();
}

void OutputTextFile::writeLine(std::string_view line) {
  // Most lines fit in the buffer with their line end: one block copy.
  if (line.size() + 2 <= buffer_.size() - used_) {
    // std::copy, not memcpy: an empty line may have no data pointer at all.
    std::copy(line.begin(), line.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += line.size();
    buffer_[used_++] = kCarriageReturn;
    buffer_[used_++] = kLineFeed;
    return;
  }
  put(line);
  put("\r\n");
}

void OutputTextFile::put(std::string_view bytes) {
  // A byte that finds the buffer full first sends the full buffer out.
  while (!bytes.empty()) {
    if (used_ == buffer_.size()) {
      writeBuffer();
    }
    const std::size_t count = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes.remove_prefix(count);
  }
}

void OutputTextFile::writeBuffer() {
  if (!file_.isOpen()) {
    return;
  }
  std::size_t written = 0;
  while (written < used_) {
    const BlockWrite result = writeFileBlock(file_, buffer_.data() + written, used_ - written);
    if (result.error != 0) {
      closeAfterFailure();
      raiseHostError(FileOperation::Write, result.error, ErrorSite::WriteDestination);
    }
    // The system took nothing: the disk is full.
    if (result.written == 0) {
      closeAfterFailure();
      raiseRunTimeError(ErrorNumber::DiskFull, ErrorSite::WriteDestination);
    }
    written += result.written;
  }
  used_ = 0;
}

void OutputTextFile::closeAfterFailure() {
  used_ = 0;
  file_.close();
}

void OutputTextFile::flushToDisk() {
  writeBuffer();
  runtime::flushToDisk(file_);
}

void OutputTextFile::close() {
  writeBuffer();
  if (const int error = file_.close(); error != 0) {
    raiseHostError(FileOperation::Close, error, ErrorSite::CloseDestination);
  }
}

} // namespace tagshift::runtime
