/*
 * Turns the text typed after the program's name into a decision in two steps. readCommandTail
 * brings the raw bytes into one form, and decideCommand then looks at the ending, the first three
 * characters and the name behind them. The second step compares with capitals only, so it relies
 * on the first having run.
 */
#include "frontend/command_line.h"

namespace tagshift::frontend {

namespace {

// Two letters and the blank behind them: "LF" alone is too short to match and gets the usage line.
constexpr std::size_t kFormPrefixLength = 3;
constexpr std::size_t kLongestBaseName = 8;

// A tail shorter than "HELP" is compared whole, so it never matches.
bool asksForHelp(std::string_view tail) {
  return tail.ends_with('?') || tail.ends_with("HELP");
}

} // namespace

std::string readCommandTail(std::string_view rawTail) {
  const std::size_t start = rawTail.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    return {};
  }
  std::string_view text = rawTail.substr(start);
  // The literal holds a NUL, so its length is given; without it the view would end before that
  // byte. When neither byte occurs, npos keeps the whole text.
  text = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  std::string tail(text);
  for (char &byte : tail) {
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return tail;
}

CommandDecision decideCommand(std::string_view tail) {
  CommandDecision decision;
  if (tail.empty()) {
    return decision;
  }
  // Tested before the form, so "LF HELP" shows the help screen and does not convert HELP.ANS.
  if (asksForHelp(tail)) {
    decision.request = Request::Help;
    return decision;
  }
  const std::string_view prefix = tail.substr(0, kFormPrefixLength);
  if (prefix == "LF ") {
    decision.form = convert::MacroForm::Long;
  } else if (prefix == "SF ") {
    decision.form = convert::MacroForm::Short;
  } else {
    return decision;
  }
  const std::string_view baseName = tail.substr(kFormPrefixLength);
  if (baseName.find('.') != std::string_view::npos) {
    decision.request = Request::ExtensionError;
    return decision;
  }
  // The dot was tested first, so "LF LONGNAME1.ANS" is told about its extension, not its length.
  if (baseName.size() > kLongestBaseName) {
    decision.request = Request::PathError;
    return decision;
  }
  decision.request = Request::Convert;
  decision.sourceName = std::string(baseName) + ".ANS";
  decision.destinationName = std::string(baseName) + ".CVT";
  return decision;
}

} // namespace tagshift::frontend
