// The system's ANSI code page, used for files without a byte-order mark.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Every byte gives a character; nothing is refused.
std::u16string DecodeAnsi(std::string_view bytes);

// The reverse: the bytes that DecodeAnsi turns back into exactly this text; nothing when a
// character has no byte of its own in the code page (no character is ever replaced).
std::optional<std::string> EncodeAnsi(std::u16string_view text);

// Whether the code page gives one character for each byte, so that a "[" or "]" byte is
// always that character. Windows' double-byte code pages are not.
bool AnsiIsSingleByte();

// For a single-byte code page: the character of each byte.
const std::array<char16_t, 256>& AnsiCharacters();

}  // namespace tandrel
