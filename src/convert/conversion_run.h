// The conversion run: one source display file into one destination file.
#pragma once

#include "convert/macro_table.h"
#include "runtime/run_time_error.h"

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace tagshift::convert {

// A run that a failure stopped, whose destination then failed to close:
// the destination lacks some of the lines converted before the stop, and
// that must show beside the failure that stopped the run.
class FailedCloseAfterStop : public std::exception {
public:
  // clang-tidy 14 takes the members' initialisers for exceptions made and
  // never thrown.
  // NOLINTBEGIN(bugprone-throw-keyword-missing)
  FailedCloseAfterStop(std::exception_ptr stop, const runtime::RunTimeError &closeFailure)
      : stop_(std::move(stop)), closeFailure_(closeFailure) {}
  // NOLINTEND(bugprone-throw-keyword-missing)

  // What stopped the run: a TranslationError, a RunTimeError or
  // std::bad_alloc.
  const std::exception_ptr &stop() const { return stop_; }
  const runtime::RunTimeError &closeFailure() const { return closeFailure_; }
  const char *what() const noexcept override { return "failed close after a stop"; }

private:
  std::exception_ptr stop_;
  runtime::RunTimeError closeFailure_;
};

// Converts every line of the source into the destination and closes both.
// `bothFilesOpen` is called once the destination has been opened after the
// source, before the first line is read. A failing file operation raises
// its run-time error, a code the table lacks a TranslationError; the lines
// written before either stay in the destination, which is closed before
// the failure goes on, and a close that fails then raises
// FailedCloseAfterStop.
void runConversion(MacroForm form, std::string_view sourceName, std::string_view destinationName,
                   const std::function<void()> &bothFilesOpen);

} // namespace tagshift::convert
