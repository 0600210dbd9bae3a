/*
 * Checks the conversions between text and file bytes in both directions: ANSI has to be lossless
 * for every byte and refuse what it cannot hold, and a text written in any of the encodings has to
 * read back the same.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ansi_code_page.h"
#include "platform/text_file.h"

namespace tandrel {
namespace {

// Every byte of an ANSI file, the five that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) and the control bytes among them, is read and written back unchanged.
TEST(TextEncodingTest, EveryAnsiByteComesBackUnchanged) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const auto back = EncodeAnsi(DecodeAnsi(byte));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, byte) << "byte " << b;
  }
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  EXPECT_EQ(EncodeFileText(DecodeAnsi(all), TextEncoding::kAnsi), all);
}

TEST(TextEncodingTest, AnsiRefusesWhatTheCodePageCannotHoldAndNeverSubstitutes) {
  EXPECT_EQ(EncodeAnsi(u"\u00c5se \u20ac"), "\xC5se \x80");
  // A letter, a Chinese character, a surrogate pair and a lone surrogate: each gives no value, not
  // a question mark or a similar letter.
  for (const std::u16string text : {u"\u0150rs", u"a\u4e2d", u"\U0001F600", u"\xD800"}) {
    EXPECT_FALSE(EncodeAnsi(text).has_value());
  }
  EXPECT_EQ(FirstUnencodable(u"Kj\u00e6r \u0150rs", TextEncoding::kAnsi), U'\u0150');
  // The answer is the whole code point, not the first half of its surrogate pair.
  EXPECT_EQ(FirstUnencodable(u"ok \U0001F600", TextEncoding::kAnsi), U'\U0001F600');
  EXPECT_EQ(FirstUnencodable(u"\u00e6\u00f8\u00e5\u20ac", TextEncoding::kAnsi), std::nullopt);
  EXPECT_EQ(FirstUnencodable(u"\u0150", TextEncoding::kUtf16Le), std::nullopt);
}

TEST(TextEncodingTest, EachEncodingWritesItsOwnMarkAndReadsBackTheSameText) {
  const std::u16string text = u"^FD\u00c5se\u0001\u0000\u00ff^FS";
  const struct {
    TextEncoding encoding;
    std::string start;
  } cases[] = {
      {TextEncoding::kUtf8WithMark, "\xEF\xBB\xBF^FD\xC3\x85"},
      {TextEncoding::kUtf8WithoutMark, "^FD\xC3\x85"},
      {TextEncoding::kUtf16Le, std::string("\xFF\xFE^\0F\0", 6)},
      {TextEncoding::kUtf16Be, std::string("\xFE\xFF\0^\0F", 6)},
      {TextEncoding::kAnsi, "^FD\xC5se"},
  };
  // The UTF-16 starts are built with a length because they hold zero bytes: 2 for the mark and 2
  // for each of two letters make 6.
  for (const auto& c : cases) {
    const auto bytes = EncodeFileText(text, c.encoding);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->starts_with(c.start)) << static_cast<int>(c.encoding);
    // Without a mark the content decides: in the ANSI case C5 is followed by "s", which is not
    // valid UTF-8, so the bytes are read as ANSI.
    const auto read = DecodeFileBytes(*bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, text);
  }
}

}  // namespace
}  // namespace tandrel
