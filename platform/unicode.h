// Conversions between UTF-16 texts and byte encodings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// UTF-16 to UTF-8. An unpaired surrogate is written as U+FFFD (EF BF BD).
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to out. The halves of a surrogate pair given in two calls are unpaired.
void AppendUtf8(std::string& out, std::u16string_view text);

// Whether the text holds a surrogate code unit, paired or not.
bool HasSurrogate(std::u16string_view text);

// Strict UTF-8 to UTF-16: nothing when the bytes are not valid UTF-8 (invalid or
// truncated sequences, overlong forms, surrogate code points, values above U+10FFFF).
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);
// Whether DecodeUtf8Strict takes the bytes, without decoding them.
bool IsUtf8Strict(std::string_view bytes);

// The number of code units at the start of the text that are below 0x80.
std::size_t AsciiPrefixLength(std::u16string_view text);

// The number of bytes at the start that are below 0x80.
std::size_t AsciiPrefixLength(std::string_view bytes);

// Whether every byte is below 0x80.
bool IsAscii(std::string_view bytes);

// UTF-8 to UTF-16 for texts we made ourselves (literals, arguments): invalid bytes become
// U+FFFD instead of refusing the text.
std::u16string Utf8ToUtf16(std::string_view bytes);

// Windows-1252, every byte giving a character; the five bytes the code page leaves
// undefined give the C1 control of the same code, as Windows does.
std::u16string DecodeWindows1252(std::string_view bytes);
// The reverse, for texts that only hold characters of that code page; nothing otherwise.
std::optional<std::string> EncodeWindows1252(std::u16string_view text);

// UTF-16 code units from bytes; an odd last byte is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);

// The number in decimal digits.
std::u16string DecimalText(std::size_t number);

// A control character: below U+0020, or U+007F to U+009F.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The text with each control character written as "\\x" and two hexadecimal digits, such as
// "\\x1C", so that none reaches a terminal or a log raw.
std::u16string EscapeControls(std::u16string_view text);

}  // namespace tandrel
