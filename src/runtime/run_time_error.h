// Run-time errors: the numbered failures of file and string operations, and
// the report that the program ends with when one is raised.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tagshift::runtime {

// The error numbers this program can meet.
enum class ErrorNumber : std::uint8_t {
  IllegalFunctionCall = 5,
  OutOfStringSpace = 14,
  DeviceFault = 25,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The operation that failed. Each has a fixed location in the report, so
// that the same failure reads the same from run to run.
enum class ErrorSite : std::uint8_t {
  ResolveName,
  OpenSource,
  OpenDestination,
  ReadSource,
  WriteDestination,
  CloseSource,
  CloseDestination,
  ReadLine,
  JoinText,
  StringSpace,
  // Beside the conversion of one file: the folders and files that a
  // program taking the host's own names works with (host_paths.h).
  ListFolder,
  MakeFolder,
  CreateTemporary,
  FlushDestination,
  ReplaceDestination,
};

class RunTimeError : public std::exception {
public:
  RunTimeError(ErrorNumber number, ErrorSite site, int hostError = 0)
      : number_(number), site_(site), hostError_(hostError) {}

  ErrorNumber number() const { return number_; }
  ErrorSite site() const { return site_; }
  // The host's own error code behind it (an errno, a Win32 error code), or
  // 0 where the failure is the program's own finding.
  int hostError() const { return hostError_; }
  const char *what() const noexcept override { return "run-time error"; }

private:
  ErrorNumber number_;
  ErrorSite site_;
  int hostError_;
};

// Raises run-time error `number` for the operation at `site`: the one way a
// failure leaves the place where it happens.
[[noreturn]] void raiseRunTimeError(ErrorNumber number, ErrorSite site, int hostError = 0);

// The report's one line of text, without its line ends: the German text of
// the error number as code page 437 bytes, " in Modul TAGSHIFT an Adresse "
// and the location of the failing operation, "ssss:oooo".
std::string reportLine(const RunTimeError &error);

} // namespace tagshift::runtime
