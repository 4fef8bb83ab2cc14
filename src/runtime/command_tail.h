// The command tail: what DOS hands a program as the text typed after its name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// The tail of this run, as the host hands it over: from the arguments on
// POSIX, from the raw command line on Windows (the arguments unused).
std::string hostCommandTail(std::span<const char *const> arguments);

} // namespace tagshift::runtime
