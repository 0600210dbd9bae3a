// Filling the placeholders of a template text.
#pragma once

#include <functional>
#include <string>

namespace tandrel {

// Gives the value of a placeholder name.
using PlaceholderLookup = std::function<std::u16string(const std::u16string& name)>;

// Replaces the placeholders pass by pass: each pass takes the first "[" and the first "]"
// after it, asks for the name between them once and replaces every occurrence of the
// bracketed name in the whole text, letter case aside. A "[" with no "]" after it ends the
// passes. A placeholder met inside text that its own value brought in, directly or through
// other values, raises EPlaceholderLoop; a text that would grow beyond 1 GiB of UTF-8 raises
// EPrinterFileTooLarge.
//
// The result, the failures and the names asked, in their order, are those of the loop
// written out pass by pass (ExpandPlaceholdersReference); the work grows with the sizes of
// the template, the values and the result, not with the number of passes.
std::u16string ExpandPlaceholders(const std::u16string& templateText,
                                  const PlaceholderLookup& lookup);

// The same result as UTF-8, exactly Utf16ToUtf8 of ExpandPlaceholders' result, written
// without the UTF-16 text in between wherever that gives the same bytes: the printer file.
std::string ExpandPlaceholdersToUtf8(const std::u16string& templateText,
                                     const PlaceholderLookup& lookup);

}  // namespace tandrel
