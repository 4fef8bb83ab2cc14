// Text: the byte strings every part of the program works with.
#pragma once

#include <cstddef>

namespace tagshift::runtime {

// The longest string the run-time system can hold; joining past it is an
// illegal function call (run-time error 5).
inline constexpr std::size_t kMaxTextLength = 32767;

} // namespace tagshift::runtime
