// The placeholder expansion written as the plain pass-by-pass loop. The program uses
// ExpandPlaceholders; this loop is the measure the tests and benchmarks hold it to.
#pragma once

#include <cstdint>
#include <string>

#include "generation/expansion_rules.h"
#include "generation/placeholder_lookup_function.h"

namespace tandrel {

// Pass after pass, takes the first "[" of the text and the first "]" after it, asks the
// lookup once for the name between them and replaces every occurrence of the bracketed name
// in the whole text, letter case aside. The passes end when the first "[" has no "]" after
// it. Fails with EPlaceholderLoop when a placeholder is met inside text that its own value
// brought in, directly or through other values, and with EPrinterFileTooLarge as soon as the
// text would grow beyond maxBytes of UTF-8.
std::u16string ExpandPlaceholdersReference(std::u16string templateText,
                                           const PlaceholderLookup& lookup,
                                           std::uint64_t maxBytes = kMaxExpandedBytes);

}  // namespace tandrel
