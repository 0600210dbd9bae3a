/*
 * Makes text from the user's files fit for a one-line message, by cutting and escaping it or by
 * naming a single character with its code.
 */
#include "generation/message_text.h"

#include <algorithm>

#include "platform/unicode.h"

namespace tandrel {

std::u16string ShortenToOneLine(std::u16string_view text, std::size_t maxLength) {
  const std::size_t lineEnd = text.find_first_of(u"\r\n");
  const std::size_t keep = std::min({lineEnd, text.size(), maxLength});
  // The cut comes before the escaping, so maxLength counts characters of the source and the result
  // can be longer.
  std::u16string shortened = EscapeControls(text.substr(0, keep));
  if (keep < text.size()) {
    shortened += u'\u2026';
  }
  return shortened;
}

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

}  // namespace

std::u16string CharacterText(char32_t character) {
  std::u16string text;
  if (IsControlCharacter(character)) {
    text = EscapeControls(std::u16string(1, static_cast<char16_t>(character)));
  } else {
    std::u16string shown;
    if (character >= 0x10000) {
      // Beyond U+FFFF a surrogate pair is needed: U+1F600 becomes D83D DE00.
      shown += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
      shown += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    } else {
      shown += static_cast<char16_t>(character);
    }
    text = u"\u00ab" + shown + u"\u00bb";
  }
  std::u16string code;
  // Digits are put in front, lowest first, and padded to four: 0x41 gives "0041".
  for (char32_t rest = character; rest > 0 || code.size() < 4; rest >>= 4) {
    code.insert(code.begin(), kHexDigits[rest & 0xF]);
  }
  return text + u" (U+" + code + u")";
}

}  // namespace tandrel
