#include <unicode/uchar.h>

#include "platform/text_case.h"

namespace tandrel {

std::u16string AnsiUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      continue;
    }
    // The simple mapping of one code point to one; a few letters map outside the basic
    // plane and those keep their own form, so the length never changes.
    const UChar32 mapped = u_toupper(unit);
    if (mapped <= 0xFFFF) {
      unit = static_cast<char16_t>(mapped);
    }
  }
  return upper;
}

}  // namespace tandrel
