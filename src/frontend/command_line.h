// The command line: what the text typed after the program's name asks for.
#pragma once

#include "convert/macro_table.h"

#include <string>
#include <string_view>

namespace tagshift::frontend {

inline constexpr std::string_view kUsageLine = "Call: TAGSHIFT xx FILENAME  or  TAGSHIFT /?";
inline constexpr std::string_view kExtensionMessage =
    "Please don't call the filename with extension";
inline constexpr std::string_view kPathMessage = "Please don't include Pathnames in command";

// The command tail as the program reads it: leading blanks (only blanks)
// skipped, ended at the first CR or NUL, a to z in capitals.
std::string readCommandTail(std::string_view rawTail);

enum class Request {
  Usage,          // empty or malformed: the usage line
  Help,           // ends in "?" or "HELP": the help screen
  ExtensionError, // a dot in the name
  PathError,      // a name of 9 or more characters
  Convert,
};

struct CommandDecision {
  Request request = Request::Usage;
  convert::MacroForm form = convert::MacroForm::Long;
  std::string sourceName;
  std::string destinationName;
};

// Decides what a command tail, as read by readCommandTail, asks for.
CommandDecision decideCommand(std::string_view tail);

} // namespace tagshift::frontend
