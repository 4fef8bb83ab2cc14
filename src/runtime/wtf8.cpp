#include "runtime/wtf8.h"

namespace tagshift::runtime {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string &out, char32_t character) {
  const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
  if (character < 0x80) {
    byte(character);
    return;
  }
  if (character < 0x800) {
    byte(0xC0 | (character >> 6U));
    byte(0x80 | (character & 0x3FU));
    return;
  }
  if (character < 0x10000) {
    byte(0xE0 | (character >> 12U));
    byte(0x80 | ((character >> 6U) & 0x3FU));
    byte(0x80 | (character & 0x3FU));
    return;
  }
  byte(0xF0 | (character >> 18U));
  byte(0x80 | ((character >> 12U) & 0x3FU));
  byte(0x80 | ((character >> 6U) & 0x3FU));
  byte(0x80 | (character & 0x3FU));
}

void appendUtf16(std::u16string &out, char32_t character) {
  if (character < 0x10000) {
    out += static_cast<char16_t>(character);
    return;
  }
  const char32_t offset = character - 0x10000;
  out += static_cast<char16_t>(0xD800 + (offset >> 10U));
  out += static_cast<char16_t>(0xDC00 + (offset & 0x3FFU));
}

// The length of the character whose first byte is `lead` (0 for a byte
// that begins none) and the bits the lead byte gives of it.
std::size_t sequenceLength(unsigned char lead, char32_t &bits) {
  if (lead < 0x80) {
    bits = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    bits = lead & 0x1FU;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    bits = lead & 0x0FU;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    bits = lead & 0x07U;
    return 4;
  }
  return 0;
}

// The smallest code point that takes `length` bytes: below it the form is
// overlong.
char32_t smallestOfLength(std::size_t length) {
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  return kSmallest[length];
}

} // namespace

std::size_t decodeWtf8(std::string_view text, char32_t &character) {
  const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]), character);
  if (length == 0 || length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0U) != 0x80U) {
      return 0;
    }
    character = (character << 6U) | (next & 0x3FU);
  }
  if (character < smallestOfLength(length) || character > 0x10FFFF) {
    return 0;
  }
  return length;
}

std::string wtf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    if (isHighSurrogate(unit) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10U) + (utf16[i + 1] - 0xDC00U));
      ++i;
      continue;
    }
    appendUtf8(out, unit);
  }
  return out;
}

std::u16string utf16FromWtf8(std::string_view wtf8) {
  std::u16string out;
  out.reserve(wtf8.size());
  while (!wtf8.empty()) {
    char32_t character = 0;
    const std::size_t length = decodeWtf8(wtf8, character);
    if (length == 0) {
      out += kReplacement;
      wtf8.remove_prefix(1);
      continue;
    }
    appendUtf16(out, character);
    wtf8.remove_prefix(length);
  }
  return out;
}

} // namespace tagshift::runtime
