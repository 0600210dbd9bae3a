/*
 * Converts between UTF-16 texts and bytes in UTF-8, Windows-1252 or UTF-16 of either byte order,
 * with a few helpers for ASCII runs, numbers and control characters. Both UTF-8 decoders and the
 * validity check rest on NextCodePoint, so they agree on what is valid. Encoding to UTF-8 takes
 * two passes, one that measures and one that writes, and these must class every code unit alike.
 * The functions share constants but no changing state.
 */
#include "platform/unicode.h"

#include <type_traits>

#include <algorithm>
#include <array>

namespace tandrel {

namespace {

// One code unit in UTF-16 and three bytes in UTF-8; the sizes reckoned in DecodeUtf8 and
// AppendUtf8 depend on this.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes the code point at out and returns the position after it.
char* PutUtf8(char* out, char32_t cp) {
  // The caller provides the room, up to four bytes. U+20AC takes the third branch and gives E2 82
  // AC.
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Needs i < text.size(). A high surrogate in last place is no pair.
bool IsPairAt(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
}

// Writes the code point at out and returns the position after it.
char16_t* PutUtf16(char16_t* out, char32_t cp) {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give D83D and its lower ten 0x200 give
    // DE00.
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
  return out;
}

// Decodes one UTF-8 sequence at bytes[i]; advances i. Nothing for an invalid sequence, in
// which case i has moved past the first byte only.
std::optional<char32_t> NextCodePoint(std::string_view bytes, std::size_t& i) {
  // Reads without a bounds check, so callers must make sure that i < bytes.size().
  const auto lead = static_cast<unsigned char>(bytes[i++]);
  if (lead < 0x80) {
    return lead;
  }
  // length counts the continuation bytes after the lead; minimum is the smallest code point that
  // needs a sequence this long, to tell overlong forms.
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    cp = lead & 0x1Fu;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    cp = lead & 0x0Fu;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    cp = lead & 0x07u;
    minimum = 0x10000;
  } else {
    // A continuation byte without a lead (80 to BF) or a byte from F8 up.
    return std::nullopt;
  }
  // A separate index looks ahead, so that a failure leaves i just after the lead. In E2 41 the
  // sequence fails at 41, which is then decoded on its own as "A".
  std::size_t j = i;
  for (int k = 0; k < length; ++k, ++j) {
    if (j >= bytes.size()) {
      return std::nullopt;
    }
    const auto next = static_cast<unsigned char>(bytes[j]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  // Refuses what the bit patterns alone let through: C0 80 gives 0, below the minimum 0x80; ED A0
  // 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  i = j;
  return cp;
}

// Windows-1252 bytes 0x80 to 0x9F; the undefined ones keep their own code.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-8 to UTF-16, into a text as long as the bytes (never too short: each byte gives at
// most one code unit) that is cut to size at the end. An invalid sequence gives U+FFFD, or
// nothing at all when strict.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes, bool strict) {
  std::u16string out(bytes.size(), u'\0');
  char16_t* at = out.data();
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      *at++ = byte;
      ++i;
      continue;
    }
    const auto cp = NextCodePoint(bytes, i);
    if (!cp && strict) {
      return std::nullopt;
    }
    // When not strict, a truncated E2 82 at the end gives two U+FFFD, one for each byte, which
    // still fits the room of one unit per byte.
    at = PutUtf16(at, cp.value_or(kReplacement));
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

// The number of code units at the start below 0x80: blocks without an early exit inside,
// which the compiler can vectorise.
template <typename Unit>
std::size_t AsciiPrefix(std::basic_string_view<Unit> text) {
  using Bits = std::make_unsigned_t<Unit>;
  // Units are compared as Bits because char may be signed, and a byte of 0x80 or more would then
  // be negative and pass for ASCII.
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    Bits any = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      any = static_cast<Bits>(any | static_cast<Bits>(text[i + k]));
    }
    // The OR of the block reaches 0x80 exactly when at least one of its units does.
    if (any >= 0x80) {
      break;
    }
  }
  // Finds the exact place in the block that stopped the loop above, or goes through a tail of
  // fewer than 32 units.
  while (i < text.size() && static_cast<Bits>(text[i]) < 0x80) {
    ++i;
  }
  return i;
}

}  // namespace

std::size_t AsciiPrefixLength(std::u16string_view text) {
  return AsciiPrefix(text);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(out, text);
  return out;
}

// Sized first and then written in place, runs of ASCII in one go: printer files run to many
// megabytes.
void AppendUtf8(std::string& out, std::u16string_view text) {
  // First pass: the exact number of bytes. For "aé€" it is 1 + 2 + 3 = 6.
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t ascii = AsciiPrefixLength(text.substr(i));
    size += ascii;
    i += ascii;
    if (i == text.size()) {
      break;
    }
    // ASCII has been skipped, so the unit is at least 0x80 here and needs two bytes or more.
    if (text[i] < 0x800) {
      size += 2;
    } else if (IsPairAt(text, i)) {
      size += 4;
      ++i;
    } else {
      size += 3;  // the rest of the basic plane, and U+FFFD for an unpaired surrogate
    }
  }
  // Taken before the resize, so that the new bytes follow what out already holds.
  const std::size_t start = out.size();
  out.resize(start + size);
  char* at = out.data() + start;
  // Second pass, with the same steps as the first. A unit classed differently here would write
  // past the end of out or leave zero bytes there.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t ascii = AsciiPrefixLength(text.substr(i));
    at = std::ranges::transform(text.substr(i, ascii), at, [](char16_t unit) {
           return static_cast<char>(unit);
         }).out;
    i += ascii;
    if (i == text.size()) {
      break;
    }
    const char16_t unit = text[i];
    if (IsPairAt(text, i)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      at = PutUtf8(at, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                           (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      at = PutUtf8(at, kReplacement);
    } else {
      at = PutUtf8(at, unit);
    }
  }
}

bool HasSurrogate(std::u16string_view text) {
  // Jumps from one non-ASCII unit to the next. After the last unit, substr(i + 1) is an empty
  // view, not an error, and the loop ends.
  for (std::size_t i = AsciiPrefixLength(text); i < text.size();
       i += 1 + AsciiPrefixLength(text.substr(i + 1))) {
    if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes) {
  return DecodeUtf8(bytes, true);
}

bool IsUtf8Strict(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t ascii = AsciiPrefixLength(bytes.substr(i));
    i += ascii;
    // The ASCII run may have reached the end, where NextCodePoint must not be called. Empty input
    // is valid.
    if (i < bytes.size() && !NextCodePoint(bytes, i)) {
      return false;
    }
  }
  return true;
}

std::size_t AsciiPrefixLength(std::string_view bytes) {
  return AsciiPrefix(bytes);
}

bool IsAscii(std::string_view bytes) {
  return AsciiPrefix(bytes) == bytes.size();
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  // The dereference holds because DecodeUtf8 returns nothing only when strict.
  return *DecodeUtf8(bytes, false);
}

std::u16string DecodeWindows1252(std::string_view bytes) {
  // Built at compile time: 0x80 to 0x9F come from kCp1252High, so 0x80 gives U+20AC; other bytes
  // are their own code point, so 0xE9 gives U+00E9.
  static constexpr auto kTable = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
      table[b] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return table;
  }();
  std::u16string out(bytes.size(), u'\0');
  // The cast to unsigned char keeps the index within 0 to 255 where char is signed.
  std::ranges::transform(bytes, out.begin(),
                         [](char b) { return kTable[static_cast<unsigned char>(b)]; });
  return out;
}

std::optional<std::string> EncodeWindows1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    // In these two ranges the byte equals the code unit.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      out += static_cast<char>(unit);
      continue;
    }
    bool found = false;
    // The position in the table gives the byte: U+0153 is at 28, so it becomes 0x9C. The undefined
    // bytes come back too, as U+0081 stands at 1.
    for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == unit) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    // A single character without a byte discards the whole result. Surrogates end here as well,
    // being in neither the ranges nor the table.
    if (!found) {
      return std::nullopt;
    }
  }
  return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  // The halving drops an odd last byte and keeps 2 * i + 1 within the bytes. Surrogates are not
  // checked, and a byte-order mark would come out as a character.
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = bigEndian ? static_cast<char16_t>((first << 8) | second)
                       : static_cast<char16_t>((second << 8) | first);
  }
  return out;
}

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    // Writes no byte-order mark. U+20AC becomes 20 AC in big-endian order and AC 20 in
    // little-endian.
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

std::u16string DecimalText(std::size_t number) {
  const std::string digits = std::to_string(number);
  // Widening each char is enough, since decimal digits are ASCII.
  return {digits.begin(), digits.end()};
}

std::u16string EscapeControls(std::u16string_view text) {
  constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    if (IsControlCharacter(c)) {
      escaped += u"\\x";
      // Two digits are enough because a control character is at most 0x9F; 0x1C gives 1 and C.
      escaped += kHexDigits[(c >> 4) & 0xF];
      escaped += kHexDigits[c & 0xF];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace tandrel
