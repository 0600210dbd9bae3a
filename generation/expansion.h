// Filling the placeholders of a template text.
#pragma once

#include <functional>
#include <string>

namespace tandrel {

// Gives the value of a placeholder name.
using PlaceholderLookup = std::function<std::u16string(const std::u16string& name)>;

// Replaces the placeholders pass by pass: each pass takes the first "[" and the first "]"
// after it, asks for the name between them once and replaces every occurrence of the
// bracketed name, letter case aside. A "[" with no "]" after it ends the passes. A
// placeholder met inside text that its own value brought in, directly or through other
// values, raises EPlaceholderLoop.
std::u16string ExpandPlaceholders(std::u16string MalInnhold, const PlaceholderLookup& lookup);

}  // namespace tandrel
