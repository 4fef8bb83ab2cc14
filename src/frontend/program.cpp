/*
 * Runs the program from the raw command tail to an exit status. start decides what is asked for
 * and either refuses, shows the help screen or converts; failures leave it as exceptions.
 * runProgram catches them, has the matching message or report written and picks the status. The
 * caller uses that status too, to tell whether a last key wait is still needed.
 */
#include "frontend/program.h"

#include "convert/conversion_run.h"
#include "convert/translate.h"
#include "frontend/command_line.h"
#include "frontend/conversion_screen.h"
#include "frontend/help_screen.h"
#include "runtime/report.h"

#include <exception>
#include <new>
#include <string_view>

namespace tagshift::frontend {

using runtime::PcColour;

namespace {

constexpr std::string_view kTranslationErrorMessage =
    "ERROR in translation table, please inform author";

// Joins message and status, so that each refused command ends with the same exit status whatever
// its message.
ExitStatus refuse(runtime::Console &console, std::string_view message) {
  console.writeLine(message);
  return ExitStatus::CommandRefused;
}

ExitStatus start(runtime::Console &console, std::string_view rawTail) {
  // Done before the command is looked at, so usage line, name errors and help screen all start
  // below two empty lines.
  console.clear();
  console.writeLine();
  console.writeLine();
  const CommandDecision decision = decideCommand(readCommandTail(rawTail));
  switch (decision.request) {
  case Request::Usage:
    return refuse(console, kUsageLine);
  case Request::ExtensionError:
    return refuse(console, kExtensionMessage);
  case Request::PathError:
    return refuse(console, kPathMessage);
  case Request::Help:
    showHelpScreen(console);
    return ExitStatus::Success;
  case Request::Convert:
    // Only Convert gets past the switch, and decideCommand has filled in both names for it.
    break;
  }
  showConversionTitle(console, decision.sourceName, decision.destinationName);
  // The callback lets the run change the screen at the moment both files are open, between the
  // title and any later error.
  convert::runConversion(decision.form, decision.sourceName, decision.destinationName,
                         [&console] { showFilesOpened(console); });
  // Reached only when the run has returned normally; an exception skips "Done!".
  showDone(console);
  return ExitStatus::Success;
}

// Ends in light grey on black, so that a report following it, as after a failed close, does not
// come out in red.
void showTranslationError(runtime::Console &console) {
  console.writeLine();
  console.setColours(PcColour::LightRed, PcColour::Black);
  console.writeLine(kTranslationErrorMessage);
  console.writeLine();
  console.setColours(PcColour::LightGrey, PcColour::Black);
}

// Gives a failed allocation the form of a run-time error, so both handlers of std::bad_alloc show
// it through the usual report.
runtime::RunTimeError outOfStringSpace() {
  return runtime::RunTimeError(runtime::ErrorNumber::OutOfStringSpace,
                               runtime::ErrorSite::StringSpace);
}

// What stopped a run whose destination then failed to close, shown as it is
// alone, but without the key wait, which the close's report brings.
void showStopBeforeFailedClose(runtime::Console &console, const std::exception_ptr &stop) {
  // An exception_ptr does not tell its type, so it is thrown again and sorted by the handlers.
  // They mirror those of runProgram: a new kind of failure needs a handler in both places.
  try {
    std::rethrow_exception(stop);
  } catch (const convert::TranslationError &) {
    showTranslationError(console);
  } catch (const runtime::RunTimeError &error) {
    runtime::writeRunTimeErrorReport(console, error);
  } catch (const std::bad_alloc &) {
    runtime::writeRunTimeErrorReport(console, outOfStringSpace());
  }
}

} // namespace

ExitStatus runProgram(runtime::Console &console, std::string_view rawTail) {
  // The files of the run are closed, their buffers written out, before any
  // of these handlers runs.
  try {
    return start(console, rawTail);
  } catch (const convert::FailedCloseAfterStop &failure) {
    // The first failure is the one the user sees; what the close lost shows
    // under it.
    showStopBeforeFailedClose(console, failure.stop());
    runtime::reportRunTimeError(console, failure.closeFailure());
    // The failed close decides the status, even when a translation error stopped the run first. It
    // also keeps main from asking for a second key.
    return ExitStatus::RunTimeError;
  } catch (const convert::TranslationError &) {
    showTranslationError(console);
    return ExitStatus::TranslationError;
  } catch (const runtime::RunTimeError &error) {
    runtime::reportRunTimeError(console, error);
    return ExitStatus::RunTimeError;
  } catch (const std::bad_alloc &) {
    runtime::reportRunTimeError(console, outOfStringSpace());
    return ExitStatus::RunTimeError;
  }
}

} // namespace tagshift::frontend
