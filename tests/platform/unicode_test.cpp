/*
 * Checks the conversions between byte strings and UTF-16: UTF-8, Windows-1252, and UTF-16 in
 * either byte order. Input that cannot be converted is treated in two ways. DecodeUtf8Strict and
 * EncodeWindows1252 return no value, whereas Utf16ToUtf8 puts U+FFFD in place of an unpaired
 * surrogate and goes on.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"

namespace tandrel {
namespace {

struct Utf8Case {
  const char* what;
  std::string bytes;
  bool valid;
  std::u16string text;
};

TEST(Utf8Strict, AcceptsValidAndRefusesEveryMalformedForm) {
  const Utf8Case cases[] = {
      {"ascii", "abc", true, u"abc"},
      {"two-byte letter", "\xC3\xB8", true, u"\u00F8"},
      {"three-byte sign", "\xE2\x82\xAC", true, u"\u20AC"},
      {"four-byte emoji", "\xF0\x9F\x98\x80", true, u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
      {"lone byte F8", "a\xF8", false, u""},
      {"lone continuation", "\x80", false, u""},
      {"truncated sequence", "\xC3", false, u""},
      {"truncated in the middle", "\xE2\x82x", false, u""},
      {"overlong slash", "\xC0\xAF", false, u""},
      {"overlong three-byte", "\xE0\x80\xAF", false, u""},
      {"surrogate code point", "\xED\xA0\x80", false, u""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, u""},
  };
  for (const auto& c : cases) {
    const auto decoded = DecodeUtf8Strict(c.bytes);
    EXPECT_EQ(decoded.has_value(), c.valid) << c.what;
    if (c.valid && decoded) {
      EXPECT_EQ(*decoded, c.text) << c.what;
    }
  }
}

TEST(Utf8Encoding, WritesPairsAsOneCharacterAndUnpairedSurrogatesAsReplacement) {
  EXPECT_EQ(Utf16ToUtf8(u"\u00F8\U0001F600"), "\xC3\xB8\xF0\x9F\x98\x80");
  const std::u16string loneHigh{u'a', static_cast<char16_t>(0xD800), u'b'};
  // The literal is split because a hex escape takes every hex digit that follows, so a b directly
  // after \xBD would become part of it.
  EXPECT_EQ(Utf16ToUtf8(loneHigh),
            "a\xEF\xBF\xBD"
            "b");
  const std::u16string loneLowAtEnd{static_cast<char16_t>(0xDC00)};
  EXPECT_EQ(Utf16ToUtf8(loneLowAtEnd), "\xEF\xBF\xBD");
}

TEST(Windows1252, EveryByteGivesACharacterIncludingTheUndefinedOnes) {
  EXPECT_EQ(DecodeWindows1252("\xF8\x80\x81\x8D\x8F\x90\x9D\x9F"),
            u"\u00F8\u20AC\u0081\u008D\u008F\u0090\u009D\u0178");
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  const std::u16string text = DecodeWindows1252(all);
  ASSERT_EQ(text.size(), 256u);
  // The bytes come back unchanged only if no two of them share a character.
  EXPECT_EQ(EncodeWindows1252(text), all);
  EXPECT_FALSE(EncodeWindows1252(u"\u0416").has_value());
}

TEST(Utf16Bytes, DecodesBothByteOrdersAndDropsAnOddLastByte) {
  // The length is given because the bytes hold NUL, where a string made from the pointer alone
  // would end.
  EXPECT_EQ(DecodeUtf16(std::string("\xF8\x00\x41\x00", 4), false), u"\u00F8A");
  // Five bytes are two big-endian units, 00F8 and 0041, and one byte left over.
  EXPECT_EQ(DecodeUtf16(std::string("\x00\xF8\x00\x41\x00", 5), true), u"\u00F8A");
  EXPECT_EQ(EncodeUtf16(u"\u00F8", true), std::string("\x00\xF8", 2));
}

}  // namespace
}  // namespace tandrel
