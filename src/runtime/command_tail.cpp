#include "runtime/command_tail.h"

#include "runtime/cp437.h"

#include <algorithm>
#include <utility>

namespace tagshift::runtime {

namespace {

std::string cutToTailLength(std::string tail) {
  if (tail.size() > kMaxCommandTailLength) {
    tail.resize(kMaxCommandTailLength);
  }
  return tail;
}

// How many units of the command line the program's name takes: up to the
// first blank or tab outside double quotes.
std::size_t programNameLength(std::u16string_view commandLine) {
  bool quoted = false;
  std::size_t length = 0;
  for (; length < commandLine.size(); ++length) {
    const char16_t unit = commandLine[length];
    if (unit == u'"') {
      quoted = !quoted;
    } else if (!quoted && (unit == u' ' || unit == u'\t')) {
      break;
    }
  }
  return length;
}

bool isBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t';
}

// The program's name: to its closing quote when it begins with one, else
// to the first blank or tab; a backslash there is a plain character.
std::u16string_view programNameOf(std::u16string_view commandLine, std::size_t &end) {
  if (commandLine.starts_with(u'"')) {
    const std::size_t close = commandLine.find(u'"', 1);
    end = close == std::u16string_view::npos ? commandLine.size() : close + 1;
    return commandLine.substr(1, std::min(close, commandLine.size()) - 1);
  }
  end = 0;
  while (end < commandLine.size() && !isBlank(commandLine[end])) {
    ++end;
  }
  return commandLine.substr(0, end);
}

// The arguments after the program's name, read unit by unit.
class ArgumentSplit {
public:
  std::vector<std::u16string> arguments;

  void read(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
      const char16_t unit = line[i];
      if (isBlank(unit) && quotes_ == 0) {
        endArgument();
        ++i;
      } else if (unit == u'"') {
        i = readQuotes(line, i);
      } else {
        backslashes_ = unit == u'\\' ? backslashes_ + 1 : 0;
        append(unit);
        ++i;
      }
    }
    endArgument();
  }

private:
  std::u16string current_;
  bool inArgument_ = false;
  std::size_t backslashes_ = 0;
  // The quotes that count toward opening, closing or a literal quote: 1
  // inside a quoted part, 0 outside.
  int quotes_ = 0;

  void append(char16_t unit) {
    current_ += unit;
    inArgument_ = true;
  }

  void endArgument() {
    if (inArgument_) {
      arguments.push_back(std::move(current_));
    }
    current_.clear();
    inArgument_ = false;
    backslashes_ = 0;
  }

  // The quote at `i` and the quotes right after it; returns the index
  // behind them.
  std::size_t readQuotes(std::u16string_view line, std::size_t i) {
    inArgument_ = true;
    current_.resize(current_.size() - backslashes_ / 2);
    if (backslashes_ % 2 == 0) {
      ++quotes_;
    } else {
      current_.back() = u'"';
    }
    backslashes_ = 0;
    for (++i; i < line.size() && line[i] == u'"'; ++i) {
      if (++quotes_ == 3) {
        current_ += u'"';
        quotes_ = 0;
      }
    }
    if (quotes_ == 2) {
      quotes_ = 0;
    }
    return i;
  }
};

} // namespace

std::vector<std::u16string> argumentsFromCommandLine(std::u16string_view commandLine) {
  std::size_t nameEnd = 0;
  ArgumentSplit split;
  split.arguments.emplace_back(programNameOf(commandLine, nameEnd));
  split.read(commandLine.substr(nameEnd));
  return std::move(split.arguments);
}

std::string commandTailFromArguments(std::span<const char *const> arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      joined += ' ';
    }
    joined += arguments[i];
  }
  std::string tail;
  utf8ToCp437(joined, kUnmappableCharacter, tail);
  return cutToTailLength(std::move(tail));
}

std::string commandTailFromCommandLine(std::u16string_view commandLine) {
  std::string tail;
  utf16ToCp437(commandLine.substr(programNameLength(commandLine)), kUnmappableCharacter, tail);
  return cutToTailLength(std::move(tail));
}

} // namespace tagshift::runtime
