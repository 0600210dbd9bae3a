// What the placeholder expansion holds to, however it runs: the size bound of the text and
// the messages of its two failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tandrel {

// The largest text the expansion makes, in bytes of UTF-8: 1 GiB.
inline constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{1} << 30;

// The text's size in UTF-8 bytes. Each surrogate unit counts two bytes, half of its pair,
// so that the sizes of pieces add up to the size of the whole (an unpaired surrogate is
// written as three bytes).
std::uint64_t Utf8Size(std::u16string_view text);

// EPlaceholderLoop for the placeholder as it stands in the text, brackets included.
[[noreturn]] void ThrowPlaceholderLoop(std::u16string_view placeholder);

// EPrinterFileTooLarge: the text would grow beyond kMaxExpandedBytes.
[[noreturn]] void ThrowTooLarge();

}  // namespace tandrel
