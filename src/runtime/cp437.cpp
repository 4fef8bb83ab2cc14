#include "runtime/cp437.h"

#include <array>
#include <cstdint>

namespace tagshift::runtime {

namespace {

// Bytes 128 to 255.
constexpr std::array<char16_t, 128> kUpperHalf{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// The screen glyphs of bytes 0 to 31; byte 0 shows as a blank.
constexpr std::array<char16_t, 32> kControlGlyphs{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
};

constexpr char32_t kHouse = 0x2302; // the glyph of byte 127

// The code page byte of a character, or -1 when the code page lacks it.
int cp437ByteOf(char32_t character) {
  if (character < 0x80) {
    return static_cast<int>(character);
  }
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == character) {
      return static_cast<int>(0x80 + i);
    }
  }
  return -1;
}

// The character a byte stands for in the code page: bytes 0 to 127 are
// ASCII, 128 to 255 the PC's letters, signs and line drawing.
char32_t cp437Character(unsigned char byte) {
  if (byte < 0x80) {
    return byte;
  }
  return kUpperHalf[byte - 0x80];
}

// The picture a byte shows on the PC screen: like cp437Character, except
// that the control bytes 0 to 31 and 127 show as their glyphs.
char32_t cp437Glyph(unsigned char byte) {
  if (byte < kControlGlyphs.size()) {
    return kControlGlyphs[byte];
  }
  if (byte == 0x7F) {
    return kHouse;
  }
  return cp437Character(byte);
}

// Decodes one UTF-8 character at `pos`; returns its length, or 0 when the
// bytes there are not valid UTF-8.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t &character) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    value = (value << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || surrogate || value > 0x10FFFF) {
    return 0;
  }
  character = value;
  return length;
}

void appendUtf8(std::string &out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// Each byte as the character that `meaning` gives it, in UTF-8.
std::string toUtf8(std::string_view bytes, char32_t (*meaning)(unsigned char)) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    appendUtf8(out, meaning(static_cast<unsigned char>(byte)));
  }
  return out;
}

// The same in UTF-16: every character of the code page is one unit.
std::u16string toUtf16(std::string_view bytes, char32_t (*meaning)(unsigned char)) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    out += static_cast<char16_t>(meaning(static_cast<unsigned char>(byte)));
  }
  return out;
}

} // namespace

std::string cp437ToUtf8(std::string_view bytes) {
  return toUtf8(bytes, cp437Character);
}

std::u16string cp437ToUtf16(std::string_view bytes) {
  return toUtf16(bytes, cp437Character);
}

std::string cp437GlyphsToUtf8(std::string_view bytes) {
  return toUtf8(bytes, cp437Glyph);
}

std::u16string cp437GlyphsToUtf16(std::string_view bytes) {
  return toUtf16(bytes, cp437Glyph);
}

bool utf8ToCp437(std::string_view utf8, char substitute, std::string &out) {
  bool allMapped = true;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t character = 0;
    std::size_t length = decodeUtf8(utf8, pos, character);
    const int byte = length == 0 ? -1 : cp437ByteOf(character);
    if (byte < 0) {
      out += substitute;
      allMapped = false;
    } else {
      out += static_cast<char>(byte);
    }
    pos += length == 0 ? 1 : length;
  }
  return allMapped;
}

bool utf16ToCp437(std::u16string_view utf16, char substitute, std::string &out) {
  bool allMapped = true;
  for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
    const char16_t unit = utf16[pos];
    const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
    const bool pairFollows =
        pos + 1 < utf16.size() && utf16[pos + 1] >= 0xDC00 && utf16[pos + 1] <= 0xDFFF;
    // A pair is one character beyond the code page; a lone surrogate is
    // no character at all.
    if (highSurrogate && pairFollows) {
      ++pos;
    }
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    const int byte = surrogate ? -1 : cp437ByteOf(unit);
    if (byte < 0) {
      out += substitute;
      allMapped = false;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return allMapped;
}

} // namespace tagshift::runtime
