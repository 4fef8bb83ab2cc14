// Preloaded after libfiu's POSIX wrappers into a program that handles many
// files in one run: enables libfiu's failure points only while one source
// file is handled, so that file k of n fails and the others do not.
//
//   TAGSHIFT_FAULT_SOURCE  the source's file name (its last component)
//   TAGSHIFT_FAULT_POINTS  libfiu failure points, separated by ';'
//   TAGSHIFT_FAULT_CAUSE   the errno that they fail with
//
// Each point is enabled to fail once when the source is opened for reading,
// and disabled when another file is opened for reading: the next source.
// The source's own open is one of the calls: "posix/io/oc/open" fails it.
// libfiu does not wrap openat and renameat; they are given the failure
// points of open and rename here.
// Both open and open64 are wrapped under their own names: with 64-bit file
// offsets the headers would make every open here open64.
#undef _FILE_OFFSET_BITS

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>

namespace {

constexpr unsigned kFailOnce = 1; // libfiu's FIU_ONETIME

// libfiu's control interface, found in the libfiu that its preload
// libraries bring into the process.
using Enable = int (*)(const char *name, int failnum, void *failinfo, unsigned flags);
using Disable = int (*)(const char *name);
using Fail = int (*)(const char *name);
using FailInfo = void *(*)();

template <typename Function> Function libfiu(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

struct Libfiu {
  Enable enable = libfiu<Enable>("fiu_enable");
  Disable disable = libfiu<Disable>("fiu_disable");
  Fail fail = libfiu<Fail>("fiu_fail");
  FailInfo failInfo = libfiu<FailInfo>("fiu_failinfo");

  bool found() const {
    return enable != nullptr && disable != nullptr && fail != nullptr && failInfo != nullptr;
  }
};

const Libfiu &fiu() {
  static const Libfiu functions;
  return functions;
}
constexpr std::string_view kOpenPoint = "posix/io/oc/open";
constexpr std::string_view kRenamePoint = "posix/io/dir/rename";
constexpr std::size_t kMostPoints = 8;
constexpr std::size_t kLongestPoint = 64;

struct Plan {
  const char *source = nullptr;
  char points[kMostPoints][kLongestPoint] = {};
  std::size_t pointCount = 0;
  long cause = 0;
};

const Plan &plan() {
  static const Plan thePlan = [] {
    Plan read;
    read.source = std::getenv("TAGSHIFT_FAULT_SOURCE");
    const char *cause = std::getenv("TAGSHIFT_FAULT_CAUSE");
    read.cause = cause != nullptr ? std::strtol(cause, nullptr, 10) : 0;
    const char *points = std::getenv("TAGSHIFT_FAULT_POINTS");
    std::string_view rest = points != nullptr ? points : "";
    while (!rest.empty() && read.pointCount < kMostPoints) {
      const std::string_view point = rest.substr(0, rest.find(';'));
      rest.remove_prefix(std::min(rest.size(), point.size() + 1));
      if (!point.empty() && point.size() < kLongestPoint) {
        point.copy(read.points[read.pointCount++], point.size());
      }
    }
    return read;
  }();
  return thePlan;
}

bool armed = false;

std::string_view lastComponent(const char *path) {
  const std::string_view whole = path;
  const std::size_t slash = whole.rfind('/');
  return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

bool opensAFileToRead(int flags) {
  return (flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_DIRECTORY | O_PATH)) == 0;
}

bool hasPoint(std::string_view name) {
  for (std::size_t i = 0; i < plan().pointCount; ++i) {
    if (name == plan().points[i]) {
      return true;
    }
  }
  return false;
}

// Fails the call when `point` is one of the enabled ones and fails now.
bool failsNow(std::string_view point) {
  if (!armed || !hasPoint(point) || fiu().fail(point.data()) == 0) {
    return false;
  }
  errno = static_cast<int>(reinterpret_cast<long>(fiu().failInfo()));
  return true;
}

// Arms or disarms the points as the program opens its next file to read.
// True when this open is the source's and is to fail.
bool openFails(const char *path, int flags) {
  if (plan().source == nullptr || !opensAFileToRead(flags) || !fiu().found()) {
    return false;
  }
  const bool isSource = lastComponent(path) == plan().source;
  if (isSource && !armed) {
    for (std::size_t i = 0; i < plan().pointCount; ++i) {
      // libfiu takes the errno to fail with in the place of a pointer.
      void *cause = reinterpret_cast<void *>(plan().cause); // NOLINT(performance-no-int-to-ptr)
      fiu().enable(plan().points[i], 1, cause, kFailOnce);
    }
    armed = true;
    return failsNow(kOpenPoint);
  }
  if (!isSource && armed) {
    for (std::size_t i = 0; i < plan().pointCount; ++i) {
      fiu().disable(plan().points[i]);
    }
    armed = false;
  }
  return false;
}

template <typename Function> Function next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (openFails(path, flags)) {
    return -1;
  }
  static const auto real = next<int (*)(const char *, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (openFails(path, flags)) {
    return -1;
  }
  static const auto real = next<int (*)(const char *, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (openFails(path, flags)) {
    return -1;
  }
  static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (openFails(path, flags)) {
    return -1;
  }
  static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
  return real(folder, path, flags, mode);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) {
  if (failsNow(kRenamePoint)) {
    return -1;
  }
  static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
  return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags) {
  if (failsNow(kRenamePoint)) {
    return -1;
  }
  static const auto real =
      next<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
  return real(fromFolder, from, toFolder, to, flags);
}

} // extern "C"
