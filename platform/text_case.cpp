#include "platform/text_case.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#endif

namespace tandrel {

#ifdef _WIN32

std::u16string AnsiUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  // ASCII, most names and keys, as the system's table takes it (only a to z change) without
  // asking it: USER32.dll, loaded only when a text needs it, costs a short run under Wine
  // more than all its work.
  if (std::ranges::all_of(upper, [](char16_t unit) { return unit < 0x80; })) {
    for (char16_t& unit : upper) {
      if (unit >= u'a' && unit <= u'z') {
        unit = static_cast<char16_t>(unit - (u'a' - u'A'));
      }
    }
    return upper;
  }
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

#else

namespace {

// Letters that ICU's simple mapping takes to upper case but Windows' own table leaves as
// they are: variant forms of Greek letters (final sigma, the symbol forms), the dotless i,
// the long s, the title-case digraphs, the Cyrillic variant forms U+1C80 to U+1C88 and a
// few more. Left alone here too, so that a placeholder or a settings key matches the same
// names as under Windows: [ς] is not [Σ].
constexpr std::array<char16_t, 27> kKeptByWindows = {
    0x00B5, 0x0131, 0x017F, 0x01C5, 0x01C8, 0x01CB, 0x01F2, 0x0345, 0x03C2,
    0x03D0, 0x03D1, 0x03D5, 0x03D6, 0x03F0, 0x03F1, 0x03F5, 0x1C80, 0x1C81,
    0x1C82, 0x1C83, 0x1C84, 0x1C85, 0x1C86, 0x1C87, 0x1C88, 0x1E9B, 0x1FBE};

static_assert(std::ranges::is_sorted(kKeptByWindows));

bool KeptByWindows(char16_t unit) {
  return std::ranges::binary_search(kKeptByWindows, unit);
}

}  // namespace

std::u16string AnsiUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) {
    // ASCII, most names, without asking ICU: only a to z change.
    if (unit < 0x80) {
      if (unit >= u'a' && unit <= u'z') {
        unit = static_cast<char16_t>(unit - (u'a' - u'A'));
      }
      continue;
    }
    if ((unit >= 0xD800 && unit <= 0xDFFF) || KeptByWindows(unit)) {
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

#endif

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::vector<std::size_t> FindAllIgnoringCase(std::u16string_view text,
                                             std::u16string_view pattern) {
  std::vector<std::size_t> found;
  if (pattern.empty() || pattern.size() > text.size()) {
    return found;
  }
  const std::u16string upperText = AnsiUpperCase(text);
  const std::u16string upperPattern = AnsiUpperCase(pattern);
  for (std::size_t at = upperText.find(upperPattern); at != std::u16string::npos;
       at = upperText.find(upperPattern, at + upperPattern.size())) {
    found.push_back(at);
  }
  return found;
}

}  // namespace tandrel
