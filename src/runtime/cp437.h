// Code page 437, the character set of the program's texts, file names and
// screen, and its bridge to the host's UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagshift::runtime {

// Code page bytes to UTF-8, each byte as the character it stands for: bytes
// 0 to 127 are ASCII, 128 to 255 the PC's letters, signs and line drawing.
std::string cp437ToUtf8(std::string_view bytes);

// The same characters in UTF-16, for Windows names: every one of them is a
// single UTF-16 unit.
std::u16string cp437ToUtf16(std::string_view bytes);

// Code page bytes to UTF-8, each byte as the picture it shows on the PC
// screen: like cp437ToUtf8, except that the control bytes 0 to 31 and 127
// show as their glyphs (smiley, notes, arrows and so on), so that no text
// can send controls to a terminal.
std::string cp437GlyphsToUtf8(std::string_view bytes);

// The same pictures in UTF-16, for the Windows console: every one of them
// is a single UTF-16 unit.
std::u16string cp437GlyphsToUtf16(std::string_view bytes);

// UTF-8 to code page bytes. A character that the code page lacks, and every
// byte that is not part of valid UTF-8, becomes `substitute`. Returns
// whether every character could be mapped.
bool utf8ToCp437(std::string_view utf8, char substitute, std::string &out);

// UTF-16 to code page bytes, as utf8ToCp437 does it: a character that the
// code page lacks, and a surrogate without its partner, becomes `substitute`.
bool utf16ToCp437(std::u16string_view utf16, char substitute, std::string &out);

} // namespace tagshift::runtime
