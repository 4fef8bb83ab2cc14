// Files by the host's own names on POSIX: the bytes of a path are the
// name, listing is readdir, a temporary file is an exclusive create, the
// flush is fsync and replacing is rename.
#include "runtime/host_paths.h"

#include "runtime/host_error.h"
#include "runtime/host_path_rules.h"
#include "runtime/posix/file_lock.h"
#include "runtime/posix/retry_on_interrupt.h"
#include "runtime/run_time_error.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

int descriptorOf(const HostFile &file) {
  return static_cast<int>(file.get());
}

// The current folder where a path is empty.
const char *systemPathOf(const HostPath &path) {
  return path.empty() ? "." : path.native().c_str();
}

FileIdentity identityOf(const struct stat &status) {
  return identityOfInode(static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino));
}

// The descriptor, or -1 with errno set.
int openRetrying(const char *path, int flags) {
  return posix::retryOnInterrupt([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

// Opened without waiting, so that a FIFO put in a file's place cannot hold
// the run; only a plain file is read, and then in the ordinary blocking way.
HostFile openPlainFile(const HostPath &path) {
  HostFile file(openRetrying(systemPathOf(path), O_RDONLY | O_NONBLOCK));
  if (!file.isOpen()) {
    raiseHostError(FileOperation::OpenSource, errno, ErrorSite::OpenSource);
  }
  const int fd = descriptorOf(file);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    raiseHostError(FileOperation::OpenSource, errno, ErrorSite::OpenSource);
  }
  return file;
}

// Six random hex digits, so that two runs in one folder do not meet.
std::string randomSuffix(std::mt19937_64 &generator) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string suffix;
  std::uint64_t bits = generator();
  for (int i = 0; i < 12; ++i, bits >>= 4u) {
    suffix += kDigits[bits & 0xFu];
  }
  return suffix;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written =
        posix::retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeLineTo(int fd, std::string_view utf8) {
  std::string line(utf8);
  line += '\n';
  writeAll(fd, line);
}

// strerror_r is the XSI one (an int) or the GNU one (a text), by the C
// library; both are taken.
[[maybe_unused]] std::string messageFrom(int result, const char *buffer) {
  return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string messageFrom(const char *result, const char * /*buffer*/) {
  return result != nullptr ? std::string(result) : std::string();
}

// ---- The temporary file being written, for the signals that end the run

// Its path, which a signal handler may read: set and cleared only with
// those signals blocked, and read by the handler alone.
std::array<char, 4096> gPendingTemporary{};
volatile sig_atomic_t gTemporaryPending = 0;

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kEndingSignals.size()> gEndingActions{};
// Ignored for the run, so that they fail the write that meets them: a
// closed pipe for the report, a file-size limit for an output.
constexpr std::array<int, 2> kIgnoredSignals = {SIGPIPE, SIGXFSZ};
std::array<struct sigaction, kIgnoredSignals.size()> gIgnoredActions{};

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kEndingSignals) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

// Blocks the ending signals while it lives, so that the pending path is
// never read half-written nor removed after it has taken its final name.
class EndingSignalsBlocked {
public:
  EndingSignalsBlocked() {
    const sigset_t set = endingSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  EndingSignalsBlocked(const EndingSignalsBlocked &) = delete;
  EndingSignalsBlocked &operator=(const EndingSignalsBlocked &) = delete;
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
  sigset_t previous_{};
};

void setPendingTemporary(const HostPath &path) {
  const std::string &native = path.native();
  if (native.size() >= gPendingTemporary.size()) {
    return; // too long to keep; an interrupt then leaves it behind
  }
  std::memcpy(gPendingTemporary.data(), native.c_str(), native.size() + 1);
  gTemporaryPending = 1;
}

void clearPendingTemporary(const HostPath &path) {
  if (gTemporaryPending != 0 && path.native() == gPendingTemporary.data()) {
    gTemporaryPending = 0;
  }
}

// Async-signal-safe: unlink, sigaction and raise only. The signal is then
// taken as it would have been without the session.
void removeTemporaryAndEnd(int signalNumber) {
  if (gTemporaryPending != 0) {
    ::unlink(gPendingTemporary.data());
    gTemporaryPending = 0;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signalNumber, &fallback, nullptr);
  raise(signalNumber);
}

} // namespace

TemporaryFileSession::TemporaryFileSession() {
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndEnd;
  action.sa_mask = endingSignals();
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &gEndingActions[i]);
    // A signal that the parent has ignored stays ignored, as for any program.
    if (gEndingActions[i].sa_handler != SIG_IGN) {
      sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i) {
    sigaction(kIgnoredSignals[i], &ignore, &gIgnoredActions[i]);
  }
}

TemporaryFileSession::~TemporaryFileSession() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &gEndingActions[i], nullptr);
  }
  for (std::size_t i = 0; i < kIgnoredSignals.size(); ++i) {
    sigaction(kIgnoredSignals[i], &gIgnoredActions[i], nullptr);
  }
}

std::vector<HostPath> hostArguments(std::span<const char *const> arguments) {
  std::vector<HostPath> paths;
  paths.reserve(arguments.size());
  for (const char *argument : arguments) {
    paths.emplace_back(argument);
  }
  return paths;
}

PathStyle hostPathStyle() {
  return PathStyle::Posix;
}

EntryKind entryKindOf(const HostPath &path) {
  struct stat status {};
  if (::stat(systemPathOf(path), &status) != 0) {
    return EntryKind::Missing;
  }
  if (S_ISDIR(status.st_mode)) {
    return EntryKind::Folder;
  }
  return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

FileIdentity identityOfPath(const HostPath &path) {
  struct stat status {};
  if (::stat(systemPathOf(path), &status) != 0) {
    return {};
  }
  return identityOf(status);
}

std::vector<HostPath> folderEntries(const HostPath &folder) {
  DIR *listing = ::opendir(systemPathOf(folder));
  if (listing == nullptr) {
    raiseHostError(FileOperation::OpenSource, errno, ErrorSite::ListFolder);
  }
  std::vector<HostPath> names;
  for (;;) {
    errno = 0;
    const dirent *entry = ::readdir(listing);
    if (entry == nullptr) {
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(std::string(name));
    }
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) {
    raiseHostError(FileOperation::Read, error, ErrorSite::ListFolder);
  }
  return names;
}

void makeFolder(const HostPath &folder) {
  if (::mkdir(systemPathOf(folder), 0777) == 0) {
    return;
  }
  const int error = errno;
  if (error != EEXIST) {
    raiseHostError(FileOperation::OpenDestination, error, ErrorSite::MakeFolder);
  }
  // A file of that name is no folder to write into.
  if (entryKindOf(folder) != EntryKind::Folder) {
    raiseHostError(FileOperation::OpenDestination, ENOTDIR, ErrorSite::MakeFolder);
  }
}

HostFile openSourceAt(const HostPath &path, FileIdentity &identity) {
  HostFile file = openPlainFile(path);
  struct stat status {};
  if (::fstat(descriptorOf(file), &status) != 0) {
    raiseHostError(FileOperation::OpenSource, errno, ErrorSite::OpenSource);
  }
  if (S_ISDIR(status.st_mode)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource, EISDIR);
  }
  if (!S_ISREG(status.st_mode)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  identity = identityOf(status);
  // A source that another program holds locked for writing is refused, as
  // openSourceFile refuses it.
  posix::lockWithoutWaiting(descriptorOf(file), LOCK_SH, FileOperation::OpenSource,
                            ErrorSite::OpenSource);
  return file;
}

std::uint64_t fileSizeOf(const HostFile &file) {
  struct stat status {};
  if (::fstat(descriptorOf(file), &status) != 0) {
    raiseHostError(FileOperation::Read, errno, ErrorSite::ReadSource);
  }
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t readFileAt(const HostFile &file, std::uint64_t offset, char *buffer,
                       std::size_t capacity) {
  const ssize_t count = posix::retryOnInterrupt(
      [&] { return ::pread(descriptorOf(file), buffer, capacity, static_cast<off_t>(offset)); });
  if (count < 0) {
    raiseHostError(FileOperation::Read, errno, ErrorSite::ReadSource);
  }
  return static_cast<std::size_t>(count);
}

HostFile createTemporaryIn(const HostPath &folder, std::string_view namePrefix, HostPath &path) {
  std::random_device entropy;
  std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32u) ^ entropy() ^
                            static_cast<std::uint64_t>(::getpid()));
  constexpr int kAttempts = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    HostPath candidate =
        pathBelow(folder, HostPath(std::string(namePrefix) + randomSuffix(generator)));
    const EndingSignalsBlocked blocked;
    const int fd = openRetrying(candidate.native().c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
      setPendingTemporary(candidate);
      path = std::move(candidate);
      return HostFile(fd);
    }
    error = errno;
  }
  raiseHostError(FileOperation::OpenDestination, error, ErrorSite::CreateTemporary);
}

void flushToDisk(const HostFile &file) {
  if (posix::retryOnInterrupt([&] { return ::fsync(descriptorOf(file)); }) != 0) {
    raiseHostError(FileOperation::Write, errno, ErrorSite::FlushDestination);
  }
}

void replaceFile(const HostPath &from, const HostPath &to) {
  const EndingSignalsBlocked blocked;
  if (::rename(from.native().c_str(), to.native().c_str()) != 0) {
    raiseHostError(FileOperation::Write, errno, ErrorSite::ReplaceDestination);
  }
  clearPendingTemporary(from);
}

void removeFileQuietly(const HostPath &path) noexcept {
  const EndingSignalsBlocked blocked;
  ::unlink(path.native().c_str());
  clearPendingTemporary(path);
}

void writeOutputLine(std::string_view utf8) {
  writeLineTo(STDOUT_FILENO, utf8);
}

void writeErrorLine(std::string_view utf8) {
  writeLineTo(STDERR_FILENO, utf8);
}

bool consoleIsOwn() {
  return false;
}

std::string hostErrorMessage(int hostError) {
  std::array<char, 256> buffer{};
  return messageFrom(strerror_r(hostError, buffer.data(), buffer.size()), buffer.data());
}

} // namespace tagshift::runtime
