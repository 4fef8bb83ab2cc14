// Files by the host's own names on Windows, in UTF-16 throughout: a path is
// held as WTF-8 and handed to the wide calls as the units it came as, made
// full and in the form Windows takes as it stands (\\?\), which has no
// length limit and matches no device names.
#include "runtime/host_paths.h"

#include "runtime/command_tail.h"
#include "runtime/host_error.h"
#include "runtime/host_path_rules.h"
#include "runtime/run_time_error.h"
#include "runtime/windows/console_events.h"
#include "runtime/windows/file_id.h"
#include "runtime/windows/folder_listing.h"
#include "runtime/windows_path.h"
#include "runtime/wtf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <windows.h>

// The process snapshot's declarations use windows.h's types.
#include <tlhelp32.h>

namespace tagshift::runtime {

namespace {

// The pauses before a replace is tried again after a sharing violation, as
// the destination's open in host_file.cpp waits for a virus scanner or an
// indexer that looks into a new file: a quarter of a second in all.
constexpr DWORD kSharingRetryPauses[] = {10, 20, 40, 80, 100}; // milliseconds
static_assert(std::accumulate(std::begin(kSharingRetryPauses), std::end(kSharingRetryPauses),
                              DWORD{0}) <= 250);

HANDLE handleOf(const HostFile &file) {
  return reinterpret_cast<HANDLE>(file.get()); // NOLINT(performance-no-int-to-ptr)
}

HostFile hostFileOf(HANDLE handle) {
  return HostFile(reinterpret_cast<HostFile::Native>(handle));
}

const wchar_t *wide(const std::u16string &path) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t *>(path.c_str());
}

[[noreturn]] void raiseLastError(FileOperation operation, ErrorSite site) {
  raiseHostError(operation, static_cast<int>(GetLastError()), site);
}

// The full path of a relative or unusual one, as GetFullPathNameW makes
// it (the current folder put before it, "." and ".." taken out); asked
// again with the length it says it needs until it fits.
std::u16string fullPathOf(const std::u16string &path) {
  std::u16string full(path.size() + MAX_PATH, u'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(wide(path), static_cast<DWORD>(full.size()),
                                          reinterpret_cast<LPWSTR>(full.data()), nullptr);
    if (length == 0) {
      raiseLastError(FileOperation::OpenSource, ErrorSite::ResolveName);
    }
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length); // the length needed, its NUL included
  }
}

bool isVerbatim(std::u16string_view path) {
  return path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\");
}

// The path as the wide calls take it: full and verbatim (\\?\), so that a
// name of any length works, and so that a name which Win32 would take for
// a device (AUX.ANS, NUL.TXT, COM1.AVT on Windows 10) or trim (a trailing
// dot or blank) is the file of that name, as a listing gives it.
// GetFullPathNameW makes the folder full; the last component is put after
// it as it stands. An empty path is the current folder.
std::u16string systemPathOf(const HostPath &path) {
  std::u16string units = path.empty() ? u"." : utf16FromWtf8(path.native());
  if (isVerbatim(units)) {
    return units;
  }
  const std::u16string last = utf16FromWtf8(lastComponentOf(path).native());
  if (last.empty() || last == u"." || last == u"..") {
    return windows::verbatimDirectory(fullPathOf(units));
  }
  const HostPath folder = folderOf(path);
  std::u16string full = fullPathOf(folder.empty() ? u"." : utf16FromWtf8(folder.native()));
  if (!full.ends_with(u'\\')) {
    full += u'\\';
  }
  full += last;
  return windows::verbatimDirectory(full);
}

// A handle that reads and writes nothing and shares everything, to look at
// what a path names, a folder too (which needs backup semantics); links
// are followed. INVALID_HANDLE_VALUE with the cause in GetLastError.
HANDLE openForLooking(const HostPath &path) {
  return CreateFileW(wide(systemPathOf(path)), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) != 0 &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A suffix that two runs in one folder, or two files of one run, do not
// share in practice: the clock's finest count, the process and a count of
// the names tried. CREATE_NEW makes the file this run's alone in any case.
std::u16string uniqueSuffix() {
  static unsigned attempts = 0;
  LARGE_INTEGER clock{};
  QueryPerformanceCounter(&clock);
  const std::uint64_t bits = (static_cast<std::uint64_t>(clock.QuadPart) * 0x9E3779B97F4A7C15U) ^
                             (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32U) ^
                             ++attempts;
  constexpr std::u16string_view kDigits = u"0123456789abcdef";
  std::u16string suffix;
  for (unsigned shift = 0; shift < 48; shift += 4) {
    suffix += kDigits[(bits >> shift) & 0xFU];
  }
  return suffix;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A failing or closed stream is left alone.
void writeToConsole(HANDLE console, std::u16string_view text) {
  DWORD written = 0;
  while (!text.empty()) {
    const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 14U));
    if (WriteConsoleW(console, text.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

void writeToFile(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  while (!bytes.empty()) {
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 16U));
    if (WriteFile(file, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

// A console shows the line as its characters, whatever its code page;
// anything else (a file, a pipe) gets the UTF-8 bytes and CR LF, Windows'
// line end.
void writeLineTo(DWORD standardHandle, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (isConsole(handle)) {
    writeToConsole(handle, utf16FromWtf8(utf8) + u"\r\n");
    return;
  }
  writeToFile(handle, std::string(utf8) + "\r\n");
}

// The process that started this one, or 0 for none: wine starts a program
// run from a Unix shell with no Windows process as its parent.
DWORD parentProcessId() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return 0;
  }
  const HostFile held = hostFileOf(snapshot);
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL found = Process32FirstW(snapshot, &entry); found != 0;
       found = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      return entry.th32ParentProcessID;
    }
  }
  return 0;
}

// The text of a system message without the line end and the full stop
// that FormatMessageW leaves at its end, so that it reads inside a line.
std::u16string trimmedMessage(std::u16string message) {
  while (!message.empty() &&
         (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
    message.pop_back();
  }
  if (message.ends_with(u'.')) {
    message.pop_back();
  }
  return message;
}

// ---- The temporary file being written, for the console events that end
// the run

// Its path, set and cleared under gPendingLock, which the calls that make,
// rename or remove it hold throughout, so that the control handler never
// removes a file that has just taken its final name.
SRWLOCK gPendingLock = SRWLOCK_INIT;
std::u16string gPendingTemporary;
// How long the control handler waits for such a call to finish before the
// process ends all the same (Windows gives a closed window 5 seconds).
constexpr DWORD kPatienceForTheEnd = 1000; // milliseconds

class PendingHeld {
public:
  PendingHeld() noexcept { AcquireSRWLockExclusive(&gPendingLock); }
  ~PendingHeld() { ReleaseSRWLockExclusive(&gPendingLock); }
  PendingHeld(const PendingHeld &) = delete;
  PendingHeld &operator=(const PendingHeld &) = delete;
};

void clearPendingTemporary(const std::u16string &systemPath) {
  if (gPendingTemporary == systemPath) {
    gPendingTemporary.clear();
  }
}

void removePendingTemporary() {
  for (DWORD waited = 0; TryAcquireSRWLockExclusive(&gPendingLock) == 0; waited += 10) {
    if (waited >= kPatienceForTheEnd) {
      return;
    }
    Sleep(10);
  }
  if (!gPendingTemporary.empty()) {
    DeleteFileW(wide(gPendingTemporary));
    gPendingTemporary.clear();
  }
  ReleaseSRWLockExclusive(&gPendingLock);
}

windows::SessionSettings gSettings(windows::removeTemporaryOnEnd);

} // namespace

namespace windows {

// For Ctrl-C, Ctrl-Break and the console window closed, the temporary file
// goes first. Ctrl-C and Ctrl-Break then end the process as the system's
// own handler does, with STATUS_CONTROL_C_EXIT (wine's handler would end it
// with 0, as if the run had succeeded); for a closed window the system ends
// it once the handler returns. A logoff or a shutdown reaches only a run
// that a service started, which the system does not end: its temporary
// file is still being written.
BOOL WINAPI removeTemporaryOnEnd(DWORD event) {
  if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  removePendingTemporary();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

} // namespace windows

// A drive without a medium or a failing disk is a failure to report
// against its file.
TemporaryFileSession::TemporaryFileSession() {
  gSettings.take();
}

TemporaryFileSession::~TemporaryFileSession() {
  gSettings.giveBack();
}

std::vector<HostPath> hostArguments(std::span<const char *const> /*arguments*/) {
  // The C library's arguments are in the ANSI code page, which cannot hold
  // every name; the command line is UTF-16, split here by the same rules.
  const auto *commandLine = reinterpret_cast<const char16_t *>(GetCommandLineW());
  std::vector<std::u16string> words = argumentsFromCommandLine(commandLine);
  std::vector<HostPath> paths;
  paths.reserve(words.size());
  for (std::size_t i = 1; i < words.size(); ++i) {
    paths.emplace_back(wtf8FromUtf16(words[i]));
  }
  return paths;
}

PathStyle hostPathStyle() {
  return PathStyle::Windows;
}

// A path that cannot be looked at for another reason than its absence (a
// folder on the way that may not be read, say) counts as a file, so that
// its open reports the system's own reason.
EntryKind entryKindOf(const HostPath &path) {
  const HANDLE handle = openForLooking(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                         error == ERROR_BAD_NET_NAME;
    return missing ? EntryKind::Missing : EntryKind::File;
  }
  const HostFile held = hostFileOf(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return EntryKind::Other;
  }
  return isDirectory(handle) ? EntryKind::Folder : EntryKind::File;
}

FileIdentity identityOfPath(const HostPath &path) {
  const HANDLE handle = openForLooking(path);
  if (handle == INVALID_HANDLE_VALUE) {
    return {};
  }
  const HostFile held = hostFileOf(handle);
  return windows::identityOfHandle(handle);
}

std::vector<HostPath> folderEntries(const HostPath &folder) {
  const windows::FolderListing listing =
      windows::listFolder(systemPathOf(pathBelow(folder, HostPath("*"))));
  // A folder with no entry at all, not even "." (a drive's root), is
  // empty; a missing folder gives ERROR_PATH_NOT_FOUND.
  if (listing.startError != ERROR_SUCCESS && listing.startError != ERROR_FILE_NOT_FOUND) {
    raiseHostError(FileOperation::OpenSource, static_cast<int>(listing.startError),
                   ErrorSite::ListFolder);
  }
  if (listing.readError != ERROR_SUCCESS) {
    raiseHostError(FileOperation::Read, static_cast<int>(listing.readError), ErrorSite::ListFolder);
  }
  std::vector<HostPath> names;
  names.reserve(listing.names.size());
  for (const std::string &name : listing.names) {
    names.emplace_back(name);
  }
  return names;
}

void makeFolder(const HostPath &folder) {
  if (CreateDirectoryW(wide(systemPathOf(folder)), nullptr) != 0) {
    return;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS) {
    raiseHostError(FileOperation::OpenDestination, static_cast<int>(error), ErrorSite::MakeFolder);
  }
  // A file of that name is no folder to write into.
  if (entryKindOf(folder) != EntryKind::Folder) {
    raiseHostError(FileOperation::OpenDestination, ERROR_DIRECTORY, ErrorSite::MakeFolder);
  }
}

HostFile openSourceAt(const HostPath &path, FileIdentity &identity) {
  const HANDLE handle =
      CreateFileW(wide(systemPathOf(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseLastError(FileOperation::OpenSource, ErrorSite::OpenSource);
  }
  HostFile file = hostFileOf(handle);
  // Windows refuses to open a folder this way, with ERROR_ACCESS_DENIED;
  // wine need not, and is refused the same here.
  if (isDirectory(handle)) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource, ERROR_ACCESS_DENIED);
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    raiseRunTimeError(ErrorNumber::PathFileAccessError, ErrorSite::OpenSource);
  }
  identity = windows::identityOfHandle(handle);
  return file;
}

std::uint64_t fileSizeOf(const HostFile &file) {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handleOf(file), &size) == 0) {
    raiseLastError(FileOperation::Read, ErrorSite::ReadSource);
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

// A read with an offset in its OVERLAPPED moves a synchronous handle's
// file pointer behind what it read, so the pointer is put back after it.
std::size_t readFileAt(const HostFile &file, std::uint64_t offset, char *buffer,
                       std::size_t capacity) {
  const HANDLE handle = handleOf(file);
  LARGE_INTEGER position{};
  if (SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
    raiseLastError(FileOperation::Read, ErrorSite::ReadSource);
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
  const auto asked =
      static_cast<DWORD>(std::min<std::size_t>(capacity, std::numeric_limits<DWORD>::max()));
  DWORD count = 0;
  const bool read = ReadFile(handle, buffer, asked, &count, &at) != 0;
  const DWORD error = GetLastError();
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  // Past the end, a read at an offset fails with ERROR_HANDLE_EOF: nothing
  // is there.
  if (!read && error != ERROR_HANDLE_EOF) {
    raiseHostError(FileOperation::Read, static_cast<int>(error), ErrorSite::ReadSource);
  }
  return read ? count : 0;
}

// Shared for deleting, so that the file can be renamed or removed while
// still open; read access comes with the write access, as Windows advises
// for a file made across a network.
HostFile createTemporaryIn(const HostPath &folder, std::string_view namePrefix, HostPath &path) {
  constexpr int kAttempts = 100;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
    HostPath candidate =
        pathBelow(folder, HostPath(std::string(namePrefix) + wtf8FromUtf16(uniqueSuffix())));
    std::u16string systemPath = systemPathOf(candidate);
    const PendingHeld held;
    const HANDLE handle =
        CreateFileW(wide(systemPath), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      gPendingTemporary = std::move(systemPath);
      path = std::move(candidate);
      return hostFileOf(handle);
    }
    error = GetLastError();
  }
  raiseHostError(FileOperation::OpenDestination, static_cast<int>(error),
                 ErrorSite::CreateTemporary);
}

void flushToDisk(const HostFile &file) {
  if (FlushFileBuffers(handleOf(file)) == 0) {
    raiseLastError(FileOperation::Write, ErrorSite::FlushDestination);
  }
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on the disk;
// MOVEFILE_REPLACE_EXISTING replaces a file of the new name (never a
// folder).
void replaceFile(const HostPath &from, const HostPath &to) {
  const std::u16string source = systemPathOf(from);
  const std::u16string destination = systemPathOf(to);
  const auto move = [&source, &destination] {
    return MoveFileExW(wide(source), wide(destination),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  };
  const PendingHeld held;
  bool moved = move();
  for (const DWORD pause : kSharingRetryPauses) {
    if (moved || GetLastError() != ERROR_SHARING_VIOLATION) {
      break;
    }
    Sleep(pause);
    moved = move();
  }
  if (!moved) {
    raiseLastError(FileOperation::Write, ErrorSite::ReplaceDestination);
  }
  clearPendingTemporary(source);
}

void removeFileQuietly(const HostPath &path) noexcept {
  try {
    const std::u16string systemPath = systemPathOf(path);
    const PendingHeld held;
    DeleteFileW(wide(systemPath));
    clearPendingTemporary(systemPath);
  } catch (...) { // NOLINT(bugprone-empty-catch): cleaning up, nothing to report
  }
}

void writeOutputLine(std::string_view utf8) {
  writeLineTo(STD_OUTPUT_HANDLE, utf8);
}

void writeErrorLine(std::string_view utf8) {
  writeLineTo(STD_ERROR_HANDLE, utf8);
}

// GetConsoleProcessList counts the processes attached to the console: a
// shell that started the program is one of them, so the program alone
// on it has a console that was made for it (Explorer's, a shortcut's).
// Wine makes a console of the program's own for a Unix terminal too, with
// the Unix shell behind it; such a program has no Windows parent.
bool consoleIsOwn() {
  std::array<DWORD, 2> processes{};
  if (GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) != 1) {
    return false;
  }
  return parentProcessId() != 0;
}

std::string hostErrorMessage(int hostError) {
  std::array<wchar_t, 512> buffer{};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(hostError), 0, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr);
  if (length == 0) {
    return "Windows error " + std::to_string(hostError);
  }
  const std::u16string message(reinterpret_cast<const char16_t *>(buffer.data()), length);
  return wtf8FromUtf16(trimmedMessage(message));
}

} // namespace tagshift::runtime

namespace tagshift::runtime::windows {

FolderListing listFolder(const std::u16string &pattern) {
  FolderListing listing;
  WIN32_FIND_DATAW entry{};
  // The basic information leaves out the short 8.3 name, which is not
  // needed; the large fetch asks the file system for more entries a call.
  const HANDLE search =
      FindFirstFileExW(reinterpret_cast<LPCWSTR>(pattern.c_str()), FindExInfoBasic, &entry,
                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    listing.startError = GetLastError();
    return listing;
  }
  for (;;) {
    const std::u16string_view name = reinterpret_cast<const char16_t *>(entry.cFileName);
    if (name != u"." && name != u"..") {
      listing.names.push_back(wtf8FromUtf16(name));
    }
    if (FindNextFileW(search, &entry) == 0) {
      break;
    }
  }
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    listing.readError = error;
  }
  return listing;
}

} // namespace tagshift::runtime::windows
