// The expansion for texts of any shape of brackets: a "[" that meets another "[" before its
// "]", in the template or in a value, and names joined across a value and the text after it.
#pragma once

#include <cstdint>
#include <string>

#include "generation/placeholder_lookup_function.h"

namespace tandrel {

// The pass-by-pass loop's result, failures and names asked, in their order, for any text.
// Each pass costs what it replaces and what its replacements change around them, not the
// length of the whole text: the text is a list of pieces split at every bracket, and each
// "[" is found by the name from it to the first "]" after it.
std::u16string ExpandAnyShape(const std::u16string& templateText, const PlaceholderLookup& lookup,
                              std::uint64_t maxBytes);

}  // namespace tandrel
