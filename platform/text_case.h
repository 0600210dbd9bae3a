// Letter case, mapped one UTF-16 unit at a time by the operating system's rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// Every unit mapped to upper case; the length never changes and surrogates stay as they are.
std::u16string AnsiUpperCase(std::u16string_view text);

// Whether two texts are equal, letter case aside.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b);

// The positions of the occurrences of pattern in text, letter case aside, found from left
// to right without overlapping. Nothing for an empty pattern.
std::vector<std::size_t> FindAllIgnoringCase(std::u16string_view text, std::u16string_view pattern);

}  // namespace tandrel
