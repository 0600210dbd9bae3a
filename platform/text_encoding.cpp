/*
 * Turns UTF-16 text into a file's bytes, with the byte order mark in front where the encoding
 * calls for one. The ANSI path alone hands on an optional result from its encoder;
 * FirstUnencodable finds the character at fault by encoding them one at a time.
 */
#include "platform/text_encoding.h"

#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {

std::optional<std::string> EncodeFileText(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8WithMark:
      return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case TextEncoding::kUtf8WithoutMark:
      return Utf16ToUtf8(text);
    case TextEncoding::kUtf16Le:
      return "\xFF\xFE" + EncodeUtf16(text, false);
    case TextEncoding::kUtf16Be:
      return "\xFE\xFF" + EncodeUtf16(text, true);
    case TextEncoding::kAnsi:
      break;
  }
  return EncodeAnsi(text);
}

std::optional<char32_t> FirstUnencodable(std::u16string_view text, TextEncoding encoding) {
  if (encoding != TextEncoding::kAnsi) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is tested as one character, an unpaired surrogate by itself.
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const std::u16string_view character = text.substr(i, pair ? 2 : 1);
    if (!EncodeAnsi(character)) {
      // Joins the pair into a code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      return pair ? 0x10000 + ((static_cast<char32_t>(character[0]) - 0xD800) << 10) +
                        (static_cast<char32_t>(character[1]) - 0xDC00)
                  : static_cast<char32_t>(character[0]);
    }
    i += pair ? 1 : 0;
  }
  return std::nullopt;
}

}  // namespace tandrel
