#include "runtime/wtf8.h"

#include <gtest/gtest.h>

namespace tagshift::runtime {
namespace {

// UTF-16 units and the WTF-8 bytes that hold them, both ways: valid UTF-16
// is plain UTF-8, a surrogate without its partner its own three bytes.
TEST(Wtf8, HoldsEveryUtf16NameWithoutLoss) {
  struct Case {
    std::u16string utf16;
    std::string wtf8;
  } const cases[] = {
      {u"", ""},
      {u"WELCOME.ANS", "WELCOME.ANS"},
      {u"caf\u00e9", "caf\xc3\xa9"},
      {u"\u00d8l", "\xc3\x98l"},
      {u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"}, // a pair: one character in four bytes
      {u"\uffff\u0800\u07ff\u0080\u007f", "\xef\xbf\xbf\xe0\xa0\x80\xdf\xbf\xc2\x80\x7f"},
      {u"a\xd83d", "a\xed\xa0\xbd"},                 // high surrogate alone at the end
      {u"\xde00z", "\xed\xb8\x80z"},                 // low surrogate alone
      {u"\xde00\xd83d", "\xed\xb8\x80\xed\xa0\xbd"}, // the two in the wrong order
      {u"\xd83d\xd83d\xde00", "\xed\xa0\xbd\xf0\x9f\x98\x80"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(wtf8FromUtf16(c.utf16), c.wtf8) << c.wtf8;
    EXPECT_EQ(utf16FromWtf8(c.wtf8), c.utf16) << c.wtf8;
  }
}

TEST(Wtf8, EveryUnitSurvivesTheRoundTrip) {
  std::u16string units;
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    units += static_cast<char16_t>(unit);
    units += u'x'; // so that no two surrogates meet as a pair
  }
  EXPECT_EQ(utf16FromWtf8(wtf8FromUtf16(units)), units);
}

// Bytes that no Windows name gives: each byte of them is U+FFFD.
TEST(Wtf8, WhatIsNoWtf8IsAReplacementForEachByte) {
  struct Case {
    std::string bytes;
    std::u16string utf16;
  } const cases[] = {
      {"a\xff"
       "b",
       u"a\ufffdb"},
      {"\x80", u"\ufffd"},                               // a continuation alone
      {"\xc3", u"\ufffd"},                               // cut short at the end
      {"\xe6\x97z", u"\ufffd\ufffdz"},                   // cut short before another
      {"\xc0\x80", u"\ufffd\ufffd"},                     // overlong NUL
      {"\xe0\x9f\xbf", u"\ufffd\ufffd\ufffd"},           // overlong in three bytes
      {"\xf0\x8f\xbf\xbf", u"\ufffd\ufffd\ufffd\ufffd"}, // overlong in four
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // past U+10FFFF
      {"\xf5\x80", u"\ufffd\ufffd"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(utf16FromWtf8(c.bytes), c.utf16) << c.bytes;
  }
}

} // namespace
} // namespace tagshift::runtime
