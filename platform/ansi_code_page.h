// The system's ANSI code page, used for files without a byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// Every byte gives a character; nothing is refused.
std::u16string DecodeAnsi(std::string_view bytes);

}  // namespace tandrel
