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

std::optional<std::string> EncodeAnsi(std::u16string_view text) {
#ifdef _WIN32
  std::string bytes;
  std::size_t done = 0;
  const UINT codePage = GetACP();
  while (done < text.size()) {
    std::size_t size = std::min<std::size_t>(text.size() - done, INT_MAX / 8);
    // A piece never ends between the halves of a surrogate pair.
    if (done + size < text.size() && text[done + size - 1] >= 0xD800 &&
        text[done + size - 1] <= 0xDBFF) {
      --size;
    }
    const auto piece = static_cast<int>(size);
    const auto* units = reinterpret_cast<const wchar_t*>(text.data() + done);
    // Best-fit mappings (a "ä" for an "a") and the default character stand for nothing here.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(codePage, flags, units, piece, nullptr, 0, nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) {
      return std::nullopt;
    }
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(codePage, flags, units, piece, bytes.data() + start, length, nullptr,
                        nullptr);
    done += size;
  }
  // Only bytes that read back as the same text count: no character has been replaced.
  if (DecodeAnsi(bytes) != text) {
    return std::nullopt;
  }
  return bytes;
#else
  return EncodeWindows1252(text);
#endif
}

bool AnsiIsSingleByte() {
#ifdef _WIN32
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
#else
  return true;
#endif
}

const std::array<char16_t, 256>& AnsiCharacters() {
  static const std::array<char16_t, 256> characters = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
      const std::u16string decoded = DecodeAnsi(std::string(1, static_cast<char>(b)));
      table[b] = decoded.size() == 1 ? decoded[0] : u'\uFFFD';
    }
    return table;
  }();
  return characters;
}

}  // namespace tandrel
