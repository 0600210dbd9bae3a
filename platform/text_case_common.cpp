/*
 * Compares and searches by upper-casing both sides with AnsiUpperCase. As that keeps the length,
 * sizes can be compared first, and positions found in the mapped copy hold for the caller's text.
 */
#include "platform/text_case.h"

namespace tandrel {

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

}  // namespace tandrel

namespace tandrel {

std::vector<std::size_t> FindAllIgnoringCase(std::u16string_view text,
                                             std::u16string_view pattern) {
  std::vector<std::size_t> found;
  if (pattern.empty() || pattern.size() > text.size()) {
    return found;
  }
  const std::u16string upperText = AnsiUpperCase(text);
  const std::u16string upperPattern = AnsiUpperCase(pattern);
  // Resuming after the whole match prevents overlaps: "aa" in "AAAA" gives 0 and 2.
  for (std::size_t at = upperText.find(upperPattern); at != std::u16string::npos;
       at = upperText.find(upperPattern, at + upperPattern.size())) {
    found.push_back(at);
  }
  return found;
}

}  // namespace tandrel
