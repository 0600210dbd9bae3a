#include <windows.h>

#include "platform/text_case.h"

namespace tandrel {

std::u16string AnsiUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  // Surrogates stay as they are: map only the runs of units between them.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= upper.size(); ++i) {
    const bool surrogate = i < upper.size() && upper[i] >= 0xD800 && upper[i] <= 0xDFFF;
    if (i == upper.size() || surrogate) {
      if (i > start) {
        CharUpperBuffW(reinterpret_cast<wchar_t*>(upper.data() + start),
                       static_cast<DWORD>(i - start));
      }
      start = i + 1;
    }
  }
  return upper;
}

}  // namespace tandrel
