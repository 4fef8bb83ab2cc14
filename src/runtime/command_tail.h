// The command tail: what DOS hands a program as the text typed after its name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime {

// A DOS command tail holds at most 126 characters.
inline constexpr std::size_t kMaxCommandTailLength = 126;

// A character that the code page lacks, or bytes that are not UTF-8, turn
// into SUB, which no DOS name may hold: the name fails when it is opened.
inline constexpr char kUnmappableCharacter = '\x1A';

// The tail on POSIX: the arguments after the program's name, joined by
// single blanks and decoded from UTF-8 into code page 437, cut to the length
// of a DOS command tail.
std::string commandTailFromArguments(std::span<const char *const> arguments);

// The tail on Windows: the raw command line with the program's name
// skipped as Windows skips it (quotes hold blanks and tabs in it), the rest
// exactly as typed, the blank before it included, with no quote processing.
// Decoded from UTF-16 into code page 437 and cut as on POSIX.
std::string commandTailFromCommandLine(std::u16string_view commandLine);

// The raw command line split into its arguments, the program's name
// first, by the rules of CommandLineToArgvW: blanks and tabs outside
// double quotes separate; the name ends at the first of them, or at its
// closing quote when it begins with one, and takes no other rule. In the
// arguments 2n backslashes before a double quote are n backslashes and the
// quote opens or closes a quoted part, 2n+1 are n and a literal quote, and
// backslashes before anything else are themselves; inside a quoted part
// two quotes in a row give a literal quote and end the part, three give
// one and keep it.
std::vector<std::u16string> argumentsFromCommandLine(std::u16string_view commandLine);

// The tail of this run, as the host hands it over: from the arguments on
// POSIX, from the raw command line on Windows (the arguments unused).
std::string hostCommandTail(std::span<const char *const> arguments);

} // namespace tagshift::runtime
