// Writing a text back in the encoding a file was read in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace tandrel {

// The bytes of a file in the given encoding, with that encoding's byte-order mark (none for
// ANSI and for UTF-8 without mark), such that ReadTextFile reads the text back. Nothing when
// a character cannot be written in the ANSI code page; no character is ever replaced.
std::optional<std::string> EncodeFileText(std::u16string_view text, TextEncoding encoding);

// The first character (a whole surrogate pair) of the text that the encoding cannot hold,
// as its code point; nothing when it holds them all.
std::optional<char32_t> FirstUnencodable(std::u16string_view text, TextEncoding encoding);

}  // namespace tandrel
