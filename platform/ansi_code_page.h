// The system's ANSI code page, used for files without a byte-order mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Every byte gives a character; nothing is refused.
std::u16string DecodeAnsi(std::string_view bytes);

// The reverse: the bytes that DecodeAnsi turns back into exactly this text; nothing when a
// character has no byte of its own in the code page (no character is ever replaced).
std::optional<std::string> EncodeAnsi(std::u16string_view text);

}  // namespace tandrel
