// The program's UTF-16 texts and the wide strings of the Windows functions: both are UTF-16,
// only the character type differs. Only for Windows sources.
#pragma once

#include <string>
#include <string_view>

namespace tandrel {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

// The text as a wide string for a Windows function, without copying.
inline const wchar_t* WideChars(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace tandrel
