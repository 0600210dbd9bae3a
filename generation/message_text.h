// How messages show a text or a character taken from the user's files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel {

// The text up to its first line break, cut to at most maxLength characters; "…" marks a cut.
// Control characters are shown escaped (EscapeControls).
std::u16string ShortenToOneLine(std::u16string_view text, std::size_t maxLength = 60);

// A character as messages name it: the character in «», then its code, as «Ő» (U+0150).
std::u16string CharacterText(char32_t character);

}  // namespace tandrel
