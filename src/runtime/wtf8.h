// WTF-8: UTF-8 that also carries a UTF-16 surrogate without its partner,
// in the three bytes UTF-8 would give its code point. Windows names are
// UTF-16 units that need not pair up; held as WTF-8, every name Windows
// can give comes back to the system as the units it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagshift::runtime {

// Decodes the character at the front of `text` into `character`; returns
// its length, or 0 when the bytes there are no WTF-8 (a byte that begins no
// character, an overlong form, a code point past U+10FFFF, a character cut
// short). Surrogates are taken, alone or not.
std::size_t decodeWtf8(std::string_view text, char32_t &character);

// The units as WTF-8: a pair of surrogates is its one character in four
// bytes, a surrogate alone its own three bytes.
std::string wtf8FromUtf16(std::u16string_view utf16);

// The units that wtf8FromUtf16 was given. What is no WTF-8 (a byte that
// begins no character, an overlong form, a code point past U+10FFFF, a
// character cut short) is U+FFFD, one for each byte of it, as no Windows
// name ever gives such bytes.
std::u16string utf16FromWtf8(std::string_view wtf8);

} // namespace tagshift::runtime
