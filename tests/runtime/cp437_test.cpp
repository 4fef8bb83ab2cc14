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

} // namespace
} // namespace tagshift::runtime
