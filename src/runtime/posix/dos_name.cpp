// DOS names on POSIX: the host's whole tree is drive C:, and each
// component is matched against the directory's entries without regard to
// case, as DOS's own file system would.
#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/posix/host_path.h"
#include "runtime/posix_path.h"
#include "runtime/run_time_error.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tagshift::runtime {

namespace posix {

namespace {

constexpr char kCurrentDrive = 'C';

// The current directory is gone when the system can no longer give its
// path for that reason; a path that is only too long to give, or an
// ancestor the user may not read, leaves it usable, since names are
// reached from the directory itself.
void requireCurrentDirectory() {
  std::unique_ptr<char, void (*)(void *)> path(getcwd(nullptr, 0), std::free);
  if (!path && errno == ENOENT) {
    raiseRunTimeError(ErrorNumber::DeviceUnavailable, ErrorSite::ResolveName);
  }
}

bool sameEntry(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the steps up from the current directory go past the root, where
// ".." would only stay. A directory on the way that cannot be looked at is
// left to the open that follows, which reports it.
bool climbsAboveRoot(std::size_t parentSteps) {
  struct stat root {};
  if (stat("/", &root) != 0) {
    return false;
  }
  std::string directory;
  for (std::size_t step = 0; step < parentSteps; ++step) {
    struct stat status {};
    if (stat(openablePath(directory).c_str(), &status) != 0) {
      return false;
    }
    if (sameEntry(status, root)) {
      return true;
    }
    directory = pathBelow(directory, "..");
  }
  return false;
}

// Where a name's components go below: the root for an absolute name, else
// the current directory and the steps up from it, as a path relative to it.
std::string startOf(const DosPath &path) {
  if (path.absolute) {
    return "/";
  }
  requireCurrentDirectory();
  if (climbsAboveRoot(path.parentSteps)) {
    raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
  }
  return pathUp(path.parentSteps);
}

// The names in `directory`; none when it cannot be listed, which leaves
// the component's own spelling for the open to report on.
std::vector<std::string> namesIn(const std::string &directory) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(openablePath(directory).c_str()), closedir);
  if (!listing) {
    return names;
  }
  while (const dirent *entry = readdir(listing.get())) {
    names.emplace_back(entry->d_name);
  }
  return names;
}

// The entry of `directory` that the component names: the exact (upper-case)
// spelling when it exists, else the entry that stands for it, else the
// spelling given.
std::string matchingEntry(const std::string &directory, std::string_view component) {
  std::string spelling = cp437ToUtf8(component);
  struct stat status {};
  if (lstat(pathBelow(directory, spelling).c_str(), &status) == 0) {
    return spelling;
  }
  return entryNamingComponent(namesIn(directory), component).value_or(spelling);
}

bool isDirectory(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The host path of a validated name. A relative name stays relative to the
// current directory, which is never spelt out: its path may be longer than
// the system takes in one name, or lead through a directory the user may
// not enter, and neither keeps a file in it from being reached.
std::string hostPathOfValidated(const DosPath &path) {
  std::string host = startOf(path);
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    host = pathBelow(host, matchingEntry(host, path.components[i]));
    const bool last = i + 1 == path.components.size();
    if (!last && !isDirectory(host)) {
      raiseRunTimeError(ErrorNumber::PathNotFound, ErrorSite::ResolveName);
    }
  }
  return openablePath(host);
}

} // namespace

std::string hostPathOf(std::string_view dosName) {
  return hostPathOfValidated(parseDosName(dosName));
}

} // namespace posix

bool hostHasDrive(char letter) {
  return letter == posix::kCurrentDrive;
}

} // namespace tagshift::runtime
