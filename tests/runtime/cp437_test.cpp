#include "runtime/cp437.h"

#include <gtest/gtest.h>

namespace tagshift::runtime {
namespace {

TEST(Cp437, EveryByteSurvivesTheTripThroughUtf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    std::string back;
    ASSERT_TRUE(utf8ToCp437(cp437ToUtf8(one), '?', back)) << byte;
    EXPECT_EQ(back, one) << byte;
  }
}

TEST(Cp437, GermanTextsShowAsTheirLetters) {
  EXPECT_EQ(cp437ToUtf8("Ger\x84t verf\x81gbar \x94\x9a\xe1"), "Gerät verfügbar öÜß");
}

TEST(Cp437, ControlBytesShowAsGlyphsNeverAsControls) {
  EXPECT_EQ(cp437GlyphsToUtf8("\x1b[2J\r\n\x07\x7f"), "←[2J♪◙•⌂");
  EXPECT_EQ(cp437GlyphsToUtf8(std::string(1, '\0')), " ");
  EXPECT_EQ(cp437GlyphsToUtf8("A\xc9\xcd\xbb"), "A╔═╗");
}

// The Windows console gets the same pictures as a terminal, one UTF-16
// unit each.
TEST(Cp437, Utf16GlyphsAreTheUtf8GlyphsOfEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::u16string glyph = cp437GlyphsToUtf16(one);
    ASSERT_EQ(glyph.size(), 1U) << byte;
    std::string back;
    utf16ToCp437(glyph, '?', back);
    std::string fromUtf8;
    utf8ToCp437(cp437GlyphsToUtf8(one), '?', fromUtf8);
    EXPECT_EQ(back, fromUtf8) << byte;
  }
}

// Windows names get the characters themselves, one UTF-16 unit each, and
// every byte comes back from them.
TEST(Cp437, Utf16CharactersAreTheBytesOwnCharacters) {
  EXPECT_EQ(cp437ToUtf16("M\x81LL\x1b\xc9\x7f"), u"M\u00fcLL\x1b\u2554\x7f");
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::u16string character = cp437ToUtf16(one);
    ASSERT_EQ(character.size(), 1U) << byte;
    std::string back;
    EXPECT_TRUE(utf16ToCp437(character, '?', back)) << byte;
    EXPECT_EQ(back, one) << byte;
  }
}

} // namespace
} // namespace tagshift::runtime
