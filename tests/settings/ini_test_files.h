// Fixture texts for the settings-file tests, built by hand so that they do not depend on
// the code under test.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel::test {

// A text of the given length whose characters differ along it, so that a cut in the wrong
// place shows.
inline std::u16string Pattern(std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<char16_t>(u'a' + i % 26);
  }
  return text;
}

// The bytes of an ASCII-only text.
inline std::string Ascii(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit);
  }
  return bytes;
}

// UTF-16 file bytes with the byte-order mark.
inline std::string Utf16File(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace tandrel::test
