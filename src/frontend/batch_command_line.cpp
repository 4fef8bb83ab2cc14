/*
 * Reads the arguments from left to right into one request, or stops at the first mistake with a
 * message for the user. Each argument is sorted into operand, long option or bundled short
 * options. The handlers share the position of the next unread argument, because an option may take
 * that argument as its value.
 */
#include "frontend/batch_command_line.h"

#include <array>
#include <string_view>

namespace tagshift::frontend {

namespace {

using runtime::HostPath;

// The count is part of the type: a fifteenth line needs a higher number to compile, and a line
// removed without lowering it leaves an empty one at the end.
constexpr std::array<std::string_view, 14> kHelpLines = {
    "Usage: tagshift-batch [OPTION]... [FILE|FOLDER]...",
    "Converts the control codes of BBS display files into macros: every .ANS,",
    ".ASC and .AVT file of each FOLDER (the current folder when none is",
    "given) and every FILE named, into a folder 'converted' beside them.",
    "",
    "  -o, --output=DIR   write the converted files into DIR",
    "  -s, --short        the short form (the long form is the default)",
    "      --lf           a lone LF also ends a line (files saved on Unix)",
    "      --check        write nothing: show what each file holds",
    "  -h, --help         show this help and exit",
    "      --version      show the version and exit",
    "  --                 everything after it is a FILE or FOLDER",
    "",
    "Exit status: 0 when every file converted, 1 otherwise, 2 for a usage error.",
};

// The request as it is built, argument by argument.
class Parser {
public:
  // Keeps a view, not a copy, so the arguments must outlive the parser.
  explicit Parser(std::span<const HostPath> arguments) : arguments_(arguments) {}

  std::variant<BatchRequest, BatchUsageError> parse();

private:
  bool parseArgument(const std::string &argument);
  bool parseLongOption(std::string_view option);
  bool parseShortOptions(std::string_view options);
  bool setOutput(std::string_view option, const std::optional<std::string> &inlineValue);
  bool setAction(BatchAction action);
  bool fail(std::string message);

  std::span<const HostPath> arguments_;
  // Already past the argument being handled, which is how setOutput finds the folder that follows
  // -o.
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  BatchRequest request_;
  // Set by fail before a handler returns false; parse relies on that and reads it untested.
  std::optional<BatchUsageError> error_;
};

// Returns false in every case, so that a handler can record its message and stop in one statement.
bool Parser::fail(std::string message) {
  error_ = BatchUsageError{std::move(message)};
  return false;
}

// Keeps the action of the higher rank, which makes the order of the options irrelevant and ties
// the result to the order of the enumerators.
bool Parser::setAction(BatchAction action) {
  // --help wins over --version, and either over what a run would do.
  if (static_cast<int>(action) > static_cast<int>(request_.action)) {
    request_.action = action;
  }
  return true;
}

bool Parser::setOutput(std::string_view option, const std::optional<std::string> &inlineValue) {
  std::string value;
  if (inlineValue) {
    value = *inlineValue;
  } else if (next_ < arguments_.size()) {
    // The next argument is taken whatever it looks like: "-o --short" names a folder "--short" and
    // does not choose the short form.
    value = arguments_[next_++].native();
  } else {
    return fail("option '" + std::string(option) + "' needs a folder");
  }
  if (value.empty()) {
    return fail("option '" + std::string(option) + "' needs a folder, not an empty name");
  }
  // Naming the same folder twice is accepted. The names are compared as text, so "out" and "out/"
  // count as different.
  if (request_.outputFolder && request_.outputFolder->native() != value) {
    return fail("option '" + std::string(option) + "' is given twice, with different folders");
  }
  request_.outputFolder = HostPath(value);
  return true;
}

bool Parser::parseLongOption(std::string_view option) {
  // Only the first '=' splits, so "--output=a=b" names the folder "a=b". Without one, substr gets
  // npos as its count and gives the whole option.
  const std::size_t equals = option.find('=');
  const std::string_view name = option.substr(0, equals);
  std::optional<std::string> value;
  if (equals != std::string_view::npos) {
    value = std::string(option.substr(equals + 1));
  }
  if (name == "--output") {
    return setOutput(name, value);
  }
  if (value) {
    return fail("option '" + std::string(name) + "' takes no value");
  }
  if (name == "--short") {
    request_.form = convert::MacroForm::Short;
  } else if (name == "--lf") {
    request_.lineFeedEnds = true;
  } else if (name == "--check") {
    return setAction(BatchAction::Check);
  } else if (name == "--help") {
    return setAction(BatchAction::Help);
  } else if (name == "--version") {
    return setAction(BatchAction::Version);
  } else {
    return fail("unknown option '" + std::string(name) + "'");
  }
  return true;
}

bool Parser::parseShortOptions(std::string_view options) {
  // Bundled: "-so DIR", "-soDIR"; what follows -o is its folder.
  for (std::size_t i = 1; i < options.size(); ++i) {
    const char letter = options[i];
    if (letter == 'o') {
      // The rest of the bundle is the folder even if it spells options: "-os" names a folder "s".
      // An empty rest is passed as no value, and setOutput then takes the next argument.
      const std::string_view rest = options.substr(i + 1);
      return setOutput("-o", rest.empty() ? std::nullopt : std::optional(std::string(rest)));
    }
    if (letter == 's') {
      request_.form = convert::MacroForm::Short;
    } else if (letter == 'h') {
      setAction(BatchAction::Help);
    } else {
      return fail("unknown option '-" + std::string(1, letter) + "'");
    }
  }
  return true;
}

bool Parser::parseArgument(const std::string &argument) {
  if (argument.empty()) {
    return fail("an empty name is no file or folder");
  }
  // A lone "-" is too short to be an option and becomes an operand.
  if (optionsEnded_ || argument.size() < 2 || argument[0] != '-') {
    request_.operands.emplace_back(argument);
    return true;
  }
  // Tested before the prefix below, which "--" also matches; it would otherwise be reported as an
  // unknown option.
  if (argument == "--") {
    optionsEnded_ = true;
    return true;
  }
  if (argument.starts_with("--")) {
    return parseLongOption(argument);
  }
  return parseShortOptions(argument);
}

std::variant<BatchRequest, BatchUsageError> Parser::parse() {
  while (next_ < arguments_.size()) {
    if (!parseArgument(arguments_[next_++].native())) {
      return *error_;
    }
  }
  // Without arguments this is the default request, with no operands.
  return request_;
}

} // namespace

std::variant<BatchRequest, BatchUsageError>
parseBatchCommandLine(std::span<const runtime::HostPath> arguments) {
  return Parser(arguments).parse();
}

std::span<const std::string_view> batchHelpLines() {
  return kHelpLines;
}

} // namespace tagshift::frontend
