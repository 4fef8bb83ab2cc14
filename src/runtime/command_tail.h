// The command tail: what DOS hands a program as the text typed after its name.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace tagshift::runtime {

// A DOS command tail holds at most 126 characters.
inline constexpr std::size_t kMaxCommandTailLength = 126;

// A character that the code page lacks, or bytes that are not UTF-8, turn
// into SUB, which no DOS name may hold: the name fails when it is opened.
inline constexpr char kUnmappableCharacter = '\x1A';

// The host's arguments, joined by single blanks and decoded from UTF-8 into
// code page 437, cut to the length of a DOS command tail.
std::string commandTailFromArguments(std::span<const char *const> arguments);

} // namespace tagshift::runtime
