/*
 * Words everything the batch program reports about its files, turning results and facts into
 * finished strings without writing them out. The functions that build reasons and warnings supply
 * the text stored in a FileResult, which resultLine then sets after the outcome and the name. Each
 * result is also added to a BatchCounts, from which countLine makes the closing line. For a check,
 * checkBlock combines the collected facts into a block of lines. Numbers of lines, columns, bytes
 * and files go through groupedNumber, so they look alike throughout.
 */
#include "frontend/batch_report.h"

#include "runtime/cp437.h"
#include "runtime/text.h"
#include "runtime/text_file.h"

#include <algorithm>

namespace tagshift::frontend {

namespace {

std::string_view outcomeWord(FileOutcome outcome) {
  switch (outcome) {
  case FileOutcome::Converted:
    return "converted";
  case FileOutcome::Stopped:
    return "stopped";
  case FileOutcome::Failed:
    return "failed";
  case FileOutcome::Skipped:
    return "skipped";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new outcome lacks its word.
  return "failed";
}

std::string joined(const std::vector<std::string> &parts, std::string_view separator) {
  std::string text;
  for (const std::string &part : parts) {
    // The separator depends on the text so far, so none comes before the first part.
    if (!text.empty()) {
      text += separator;
    }
    text += part;
  }
  return text;
}

// "1 file", "2 files".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular: "0 bytes", "1 byte", "2 bytes".
  return groupedNumber(count) + " " + std::string(count == 1 ? one : many);
}

std::string placeText(const convert::TextPlace &place) {
  return "line " + groupedNumber(place.line) + ", column " + groupedNumber(place.column);
}

// A count of zero adds nothing, so the count line names only the outcomes that occurred.
void addCount(std::string &line, std::uint64_t count, std::string_view word) {
  if (count != 0) {
    line += ", " + groupedNumber(count) + " " + std::string(word);
  }
}

// ---- --check's lines

std::string linesLine(const CheckFacts &facts) {
  const auto &ends = facts.lineEnds;
  std::string line =
      "  lines: " + groupedNumber(facts.lines) + " (" +
      groupedNumber(ends[static_cast<std::size_t>(runtime::LineEnd::CrLf)]) + " CR LF, " +
      groupedNumber(ends[static_cast<std::size_t>(runtime::LineEnd::Cr)]) + " CR alone, ";
  if (facts.lineFeedEnds) {
    line += groupedNumber(ends[static_cast<std::size_t>(runtime::LineEnd::Lf)]) + " LF alone, ";
  }
  return line + groupedNumber(ends[static_cast<std::size_t>(runtime::LineEnd::EndOfText)]) +
         " without a line end)";
}

std::vector<std::string> codeLines(const CheckFacts &facts) {
  std::vector<std::string> lines;
  // The census counts by position in the macro table, so one index serves both, and the lines come
  // in the table's order, not in that of the text.
  const auto &times = facts.census.timesByEntry();
  for (std::size_t entry = 0; entry < times.size(); ++entry) {
    if (times[entry] == 0) {
      continue;
    }
    const convert::MacroEntry &macro = convert::kMacroTable[entry];
    // Shows the form that the conversion would write under the same options.
    const std::string_view becomes =
        facts.form == convert::MacroForm::Long ? macro.longForm : macro.shortForm;
    lines.push_back("  code " + codeDescription(macro.codeByte, true, macro.selector) + ": " +
                    counted(times[entry], "time", "times") + ", becomes " + std::string(becomes));
  }
  if (lines.empty()) {
    lines.emplace_back("  codes: none");
  }
  return lines;
}

std::string ctrlZLine(const std::optional<CtrlZPlace> &ctrlZ) {
  if (!ctrlZ) {
    return "  Ctrl-Z: none";
  }
  return "  Ctrl-Z: byte " + groupedNumber(ctrlZ->offset) + " (" + placeText(ctrlZ->place) + "), " +
         counted(ctrlZ->bytesAfter, "byte", "bytes") + " after it";
}

std::string sauceLine(const std::optional<convert::SauceRecord> &sauce) {
  if (!sauce) {
    return "  SAUCE: none";
  }
  // The record's text is in code page 437 and has to become UTF-8 like the rest of the line.
  return "  SAUCE: title \"" + runtime::cp437ToUtf8(sauce->title) + "\", author \"" +
         runtime::cp437ToUtf8(sauce->author) + "\"";
}

} // namespace

std::string groupedNumber(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three.
    // For 1234567 that is at positions 1 and 4, giving 1,234,567; the test for 0 keeps 123456 from
    // beginning with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  return grouped;
}

// Gives "stopped: a.ans: reason" or "converted: a.ans (warnings: one; two)". Warnings appear only
// for converted files, reasons only for the others.
std::string resultLine(const FileResult &result) {
  std::string line = std::string(outcomeWord(result.outcome)) + ": " + result.name;
  if (result.outcome != FileOutcome::Converted) {
    return line + ": " + result.reason;
  }
  if (!result.warnings.empty()) {
    line += result.warnings.size() == 1 ? " (warning: " : " (warnings: ";
    line += joined(result.warnings, "; ") + ")";
  }
  return line;
}

// Adds the number of files that a result stands for, not 1, because one skipped result may cover
// many files of a folder.
void BatchCounts::add(const FileResult &result) {
  switch (result.outcome) {
  case FileOutcome::Converted:
    converted += result.files;
    return;
  case FileOutcome::Stopped:
    stopped += result.files;
    return;
  case FileOutcome::Failed:
    failed += result.files;
    return;
  case FileOutcome::Skipped:
    skipped += result.files;
    return;
  }
}

// The converted figure is shown even when it is zero, as in "0 converted, 2 failed".
std::string countLine(const BatchCounts &counts, bool check) {
  std::string line = groupedNumber(counts.converted) + (check ? " would convert" : " converted");
  addCount(line, counts.stopped, check ? "would stop" : "stopped");
  addCount(line, counts.failed, "failed");
  addCount(line, counts.skipped, "skipped");
  return line;
}

std::string codeDescription(char codeByte, bool hasSelector, char selector) {
  const std::string code = codeByte == convert::kCtrlK ? "Ctrl-K" : "Ctrl-F";
  if (!hasSelector) {
    return code + " at the end of the line";
  }
  // A plain char may be signed, and byte 200 would then print as -56.
  const auto value = static_cast<unsigned char>(selector);
  // The visible ASCII characters are shown as themselves; a space, a control byte or a byte above
  // 126 is given by number, as in "Ctrl-K byte 32".
  if (value >= 33 && value <= 126) {
    return code + " " + std::string(1, selector);
  }
  return code + " byte " + std::to_string(value);
}

std::string missingCodeReason(const convert::MissingCode &code) {
  return placeText(code.place) + ": " +
         codeDescription(code.codeByte, code.hasSelector, code.selector) + " has no macro";
}

// Both callers ask for the hint only while LF does not count as a line end, so --lf is not
// suggested to someone who has given it.
std::string longLineReason(std::uint64_t line, bool lineFeedsInIt) {
  std::string reason = "line " + groupedNumber(line) + " is " +
                       groupedNumber(runtime::kMaxTextLength) + " bytes or longer";
  if (lineFeedsInIt) {
    reason += " (its lines end in LF alone: try --lf)";
  }
  return reason;
}

std::string longResultReason(std::uint64_t line) {
  return "line " + groupedNumber(line) + " would be " + groupedNumber(runtime::kMaxTextLength) +
         " bytes or longer once converted";
}

std::string failureReason(std::string_view operation, std::string_view file,
                          std::string_view message) {
  return std::string(operation) + " " + std::string(file) + ": " + std::string(message);
}

// Words for failures without a system error behind them; messageOf turns here only when the host
// error is 0. Numbers without words of their own are shown as they are.
std::string ownFailureMessage(runtime::ErrorNumber number) {
  switch (number) {
  case runtime::ErrorNumber::DiskFull:
    return "the disk is full";
  case runtime::ErrorNumber::PermissionDenied:
    return "another program is writing it";
  case runtime::ErrorNumber::PathFileAccessError:
    return "not a plain file";
  case runtime::ErrorNumber::DeviceIoError:
    return "the file was cut short while it was read";
  default:
    return "run-time error " + std::to_string(static_cast<int>(number));
  }
}

// The extensions come one per file. For "TXT", "txt" and an empty one the text is "3 other files
// ((none), .txt)".
std::string otherFilesReason(std::uint64_t count, const std::vector<std::string> &extensions) {
  std::vector<std::string> shown;
  for (const std::string &extension : extensions) {
    std::string lower = extension.empty() ? "(none)" : "." + extension;
    // Lowering has to come before the sort, and the sort before unique, which drops only
    // neighbours that are equal.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char byte) { return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte; });
    shown.push_back(std::move(lower));
  }
  std::sort(shown.begin(), shown.end());
  shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
  return counted(count, "other file", "other files") + " (" + joined(shown, ", ") + ")";
}

std::string sameOutputReason(std::string_view output, std::string_view firstSource) {
  return std::string(output) + " is the output of " + std::string(firstSource) + " already";
}

std::string lineFeedWarning(std::uint64_t lineFeeds) {
  // The verb changes with the number: "1 line ends in LF alone", "2 lines end in LF alone".
  return counted(lineFeeds, "line ends", "lines end") + " in LF alone, try --lf";
}

std::string avatarWarning(const convert::TextPlace &code) {
  return "Avatar command byte (22) before the code at " + placeText(code);
}

// Builds the block from top to bottom, with the result last. The lines on a missing macro and on
// the Avatar byte appear only when there is something to report, while codes, Ctrl-Z and SAUCE say
// "none" when absent.
std::vector<std::string> checkBlock(const CheckFacts &facts) {
  std::vector<std::string> lines = {"check: " + facts.name, linesLine(facts)};
  // When LF ends a line, none is left within lines to count; linesLine shows the LF figure
  // instead.
  if (!facts.lineFeedEnds) {
    lines.push_back("  LF alone within lines: " + groupedNumber(facts.census.lineFeedsInLines()));
  }
  // The vector belongs to this loop alone, so its strings can be moved out.
  for (std::string &line : codeLines(facts)) {
    lines.push_back(std::move(line));
  }
  if (const auto &missing = facts.census.firstMissing()) {
    lines.push_back("  first code without a macro: " + placeText(missing->place) + ": " +
                    codeDescription(missing->codeByte, missing->hasSelector, missing->selector));
  }
  if (const auto &avatar = facts.census.avatarBeforeCode()) {
    lines.push_back("  Avatar command byte (22) before a code: " + placeText(*avatar));
  }
  lines.push_back("  NUL bytes: " + groupedNumber(facts.nulBytes));
  lines.push_back(ctrlZLine(facts.ctrlZ));
  lines.push_back(sauceLine(facts.sauce));
  lines.push_back(facts.stopReason ? "  result: would stop: " + *facts.stopReason
                                   : std::string("  result: would convert"));
  return lines;
}

} // namespace tagshift::frontend
