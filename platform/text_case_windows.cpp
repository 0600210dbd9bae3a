#include <windows.h>

#include "platform/text_case.h"

namespace tandrel {

std::u16string AnsiUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  if (!upper.empty()) {
    CharUpperBuffW(reinterpret_cast<wchar_t*>(upper.data()), static_cast<DWORD>(upper.size()));
  }
  return upper;
}

}  // namespace tandrel
