// DOS names on POSIX: the host's whole tree is drive C:, and each
// component is matched against the directory's entries without regard to
// case, as DOS's own file system would.
#include "runtime/dos_name.h"

#include "runtime/cp437.h"
#include "runtime/run_time_error.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tagshift::runtime {

namespace {

constexpr char kCurrentDrive = 'C';

std::vector<std::string> hostComponents(std::string_view hostPath) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start < hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string_view::npos) {
      end = hostPath.size();
    }
    if (end > start) {
      components.emplace_back(hostPath.substr(start, end - start));
    }
    start = end + 1;
  }
  return components;
}

std::string currentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      raiseRunTimeError(ErrorNumber::DeviceUnavailable, ErrorSite::ResolveName);
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string joinHostPath(const std::vector<std::string> &components) {
  std::string path;
  for (const auto &component : components) {
    path += '/';
    path += component;
  }
  return path.empty() ? "/" : path;
}

// Does the host entry `entry` stand for the DOS component `component`?
bool matchesComponent(std::string_view entry, std::string_view component) {
  std::string entryBytes;
  if (!utf8ToCp437(entry, '\0', entryBytes) || entryBytes.size() != component.size()) {
    return false;
  }
  return std::equal(entryBytes.begin(), entryBytes.end(), component.begin(),
                    [](char a, char b) { return dosUpperCase(a) == b; });
}

// The entry of `directory` that the component names: the exact (upper-case)
// spelling when it exists, else the first match in byte order, else the
// spelling given.
std::string matchingEntry(const std::string &directory, std::string_view component) {
  std::string spelling = cp437ToUtf8(component);
  struct stat status {};
  const std::string exact = directory == "/" ? "/" + spelling : directory + "/" + spelling;
  if (lstat(exact.c_str(), &status) == 0) {
    return spelling;
  }
  std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(directory.c_str()), closedir);
  if (!listing) {
    return spelling;
  }
  std::string best;
  while (const dirent *entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (matchesComponent(name, component) && (best.empty() || name < best)) {
      best = name;
    }
  }
  return best.empty() ? spelling : best;
}

bool isDirectory(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The host path of a validated name: the current directory's own path for a
// relative name, and below it each component as matchingEntry finds it.
std::string hostPathOf(const DosPath &path) {
  std::vector<std::string> host;
  if (!path.absolute) {
    // The current directory is taken as it is: its names and its length
    // never make a name typed in it fail.
    host = hostComponents(currentDirectory());
    if (path.parentSteps > host.size()) {
      raiseRunTimeError(ErrorNumber::BadFileName, ErrorSite::ResolveName);
    }
    host.resize(host.size() - path.parentSteps);
  }
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const std::string directory = joinHostPath(host);
    host.push_back(matchingEntry(directory, path.components[i]));
    const bool last = i + 1 == path.components.size();
    if (!last && !isDirectory(joinHostPath(host))) {
      raiseRunTimeError(ErrorNumber::PathNotFound, ErrorSite::ResolveName);
    }
  }
  return joinHostPath(host);
}

} // namespace

bool hostHasDrive(char letter) {
  return letter == kCurrentDrive;
}

std::string resolveDosName(std::string_view name) {
  return hostPathOf(parseDosName(name));
}

} // namespace tagshift::runtime
