#include "platform/ansi_code_page.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <climits>
#else
#include "platform/unicode.h"
#endif

namespace tandrel {

std::u16string DecodeAnsi(std::string_view bytes) {
#ifdef _WIN32
  std::u16string text;
  std::size_t done = 0;
  // MultiByteToWideChar takes int lengths: convert in pieces that fit.
  while (done < bytes.size()) {
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size() - done, INT_MAX / 2));
    const int units = MultiByteToWideChar(GetACP(), 0, bytes.data() + done, piece, nullptr, 0);
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(units));
    MultiByteToWideChar(GetACP(), 0, bytes.data() + done, piece,
                        reinterpret_cast<wchar_t*>(text.data() + start), units);
    done += static_cast<std::size_t>(piece);
  }
  return text;
#else
  // Linux has no ANSI code page; Windows-1252 stands for it.
  return DecodeWindows1252(bytes);
#endif
}

}  // namespace tandrel
