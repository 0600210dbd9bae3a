#include "generation/printer_language.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "generation/placeholder_report.h"
#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// 28 is left out because the scan handles it apart, as UTF-8. A number in neither group, such as
// 29, only sets hasCodePage, and that alone keeps the ZPL warning away.
bool IsSingleByteSet(unsigned number) {
  return number <= 13 || number == 27 || number == 31 || (number >= 33 && number <= 36);
}

// Tab and line breaks are ordinary in text, so they do not count towards two control characters in
// a row.
bool IsControl(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F;
}

constexpr std::u16string_view kFix =
    u"skriv ^CI28 i malen, eller sett Tegnsett=Mal under [Program] (--encoding template)";
constexpr std::u16string_view kZplFix = u"skriv ^CI28 i malen";

// Whether a unit can be passed over without a look at its character: printable ASCII, a tab
// and the line breaks. Every code page maps ASCII to itself.
constexpr auto kPlainAscii = [] {
  std::array<bool, 128> plain{};
  for (std::size_t b = 0x20; b < 0x7F; ++b) {
    plain[b] = true;
  }
  plain['\t'] = plain['\r'] = plain['\n'] = true;
  return plain;
}();

template <typename Unit>
bool IsPlainAscii(Unit unit) {
  const auto value = static_cast<std::make_unsigned_t<Unit>>(unit);
  return value < 0x80 && kPlainAscii[value];
}

// Whether a block of kPlainBlock units is all plain ASCII: worked out for the whole block
// at once, without a branch per unit, so that the compiler checks the units side by side.
// The flags are gathered in units of the text's own width, so that no lane is widened.
constexpr std::size_t kPlainBlock = 32;
template <typename Unit>
bool IsPlainAsciiBlock(const Unit* block) {
  using Bits = std::make_unsigned_t<Unit>;
  Bits other = 0;
  for (std::size_t k = 0; k < kPlainBlock; ++k) {
    const auto value = static_cast<Bits>(block[k]);
    const bool printable = static_cast<Bits>(value - 0x20) < 0x5F;
    const bool space = value == '\t' || value == '\r' || value == '\n';
    other = static_cast<Bits>(other | static_cast<Bits>(!printable & !space));
  }
  return other == 0;
}

// The ^CI commands of a ZPL template: the character sets they select.
template <typename Unit>
void ReadZplCodePages(std::basic_string_view<Unit> text, TemplateTraits& traits) {
  LineCounter<Unit> lines(text);
  // Found by its "I", much rarer in ZPL than the "^" that begins every command.
  for (std::size_t i = text.find(Unit('I'), 2); i != std::basic_string_view<Unit>::npos;
       i = text.find(Unit('I'), i + 1)) {
    if (text[i - 1] != Unit('C') || text[i - 2] != Unit('^')) {
      continue;
    }
    const std::size_t at = i - 2;
    traits.hasCodePage = true;
    unsigned number = 0;
    std::size_t digits = 0;
    for (std::size_t d = at + 3;
         d < text.size() && digits < 3 && text[d] >= Unit('0') && text[d] <= Unit('9');
         ++d, ++digits) {
      number = number * 10 + static_cast<unsigned>(text[d] - Unit('0'));
    }
    if (digits == 0) {
      continue;
    }
    if (number == 28) {
      if (!traits.selectsUtf8) {
        traits.utf8CodePageLine = lines.LineAt(at);
      }
      traits.selectsUtf8 = true;
    } else if (IsSingleByteSet(number) && !traits.singleByteCodePage) {
      traits.singleByteCodePage = ZplCodePage{lines.LineAt(at), number};
    }
  }
}

// Reads the traits from the template's code units, or from its bytes: a character of a
// single-byte code page is its byte's, and one of UTF-8 counts at its first byte. Printable
// ASCII, most of a template, is passed over at once; lines are counted only where a trait
// needs one. Bytes known to be all ASCII (asciiOnly) hold no character from U+0080 up, and
// their binary data is not looked for: only such characters make it matter.
template <typename Unit, typename Character>
TemplateTraits ReadTraits(std::basic_string_view<Unit> text, TextEncoding encoding,
                          const Character& character, bool asciiOnly = false) {
  TemplateTraits traits;
  traits.encoding = encoding;
  constexpr Unit kStart[] = {Unit('^'), Unit('X'), Unit('A')};
  traits.zpl = text.find(std::basic_string_view<Unit>(kStart, 3)) != std::string_view::npos;
  if (traits.zpl) {
    ReadZplCodePages(text, traits);
  }
  if (asciiOnly) {
    return traits;
  }
  LineCounter<Unit> lines(text);
  bool lastWasControl = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % kPlainBlock == 0 && i + kPlainBlock <= text.size() &&
        IsPlainAsciiBlock(text.data() + i)) {
      lastWasControl = false;
      i += kPlainBlock - 1;
      continue;
    }
    if (IsPlainAscii(text[i])) {
      lastWasControl = false;
      continue;
    }
    const char16_t c = character(text[i]);
    if (c >= 0x80 && (sizeof(Unit) > 1 || encoding == TextEncoding::kAnsi ||
                      (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)) {
      if (traits.nonAscii++ == 0) {
        traits.nonAsciiLine = lines.LineAt(i);
        traits.nonAsciiAt = i;
      }
    }
    const bool control = IsControl(c);
    const bool binary = c == 0 || (control && lastWasControl) ||
                        (encoding == TextEncoding::kAnsi && c >= 0x80 && c <= 0x9F);
    if (binary && traits.binaryLine == 0) {
      traits.binaryLine = lines.LineAt(i);
    }
    lastWasControl = control;
  }
  return traits;
}

}  // namespace

// The line around a place of the text, without its line break.
template <typename Unit>
std::basic_string_view<Unit> LineAround(std::basic_string_view<Unit> text, std::size_t at) {
  // The closing zero ends the array for the find functions, which take it as a C string; it is not
  // itself searched for.
  const Unit breaks[] = {Unit('\r'), Unit('\n'), Unit(0)};
  const std::size_t before = text.substr(0, at).find_last_of(breaks);
  const std::size_t start = before == std::basic_string_view<Unit>::npos ? 0 : before + 1;
  // On the last line no break is found, and the minimum turns npos into the text's size. For
  // "ab\ncd" and place 4, start is 3 and end is 5, giving "cd".
  const std::size_t end = std::min(text.find_first_of(breaks, at), text.size());
  return text.substr(start, end - start);
}

TemplateTraits ReadTemplateTraits(const TemplateText& templateText) {
  if (templateText.inUnits) {
    const std::u16string_view units(templateText.units);
    TemplateTraits traits =
        ReadTraits(units, templateText.encoding, [](char16_t unit) { return unit; });
    if (traits.nonAscii > 0) {
      traits.nonAsciiLineText = LineAround(units, traits.nonAsciiAt);
    }
    return traits;
  }
  const std::string_view bytes(templateText.bytes);
  TemplateTraits traits;
  if (templateText.encoding == TextEncoding::kAnsi) {
    const auto& characters = AnsiCharacters();
    traits = ReadTraits(
        bytes, templateText.encoding,
        [&characters](char byte) { return characters[static_cast<unsigned char>(byte)]; },
        templateText.asciiOnly);
  } else {
    // In UTF-8 every byte from 0x80 up belongs to a character from U+0080 up.
    traits = ReadTraits(
        bytes, templateText.encoding,
        [](char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); },
        templateText.asciiOnly);
  }
  if (traits.nonAscii > 0) {
    traits.nonAsciiLineText = templateText.Decoded(LineAround(bytes, traits.nonAsciiAt));
  }
  return traits;
}

// Any byte from 0x80 up rules this out, since only ASCII has the same bytes in an ANSI code page
// and in UTF-8. A template already read as UTF-8 gives false as well.
bool DeclaresUtf8(const TemplateTraits& traits) {
  return traits.encoding == TextEncoding::kAnsi && traits.nonAscii == 0 && traits.zpl &&
         traits.selectsUtf8 && !traits.singleByteCodePage;
}

std::vector<std::u16string> PrinterLanguageWarnings(const TemplateTraits& traits,
                                                    bool filledNonAscii, bool writtenAsUtf8,
                                                    bool inTemplateEncoding) {
  std::vector<std::u16string> warnings;
  if (!writtenAsUtf8) {
    // Kept in the template's single-byte code page, while its ^CI28 tells the printer UTF-8.
    if (traits.encoding == TextEncoding::kAnsi && traits.zpl && traits.selectsUtf8 &&
        !traits.singleByteCodePage && filledNonAscii) {
      warnings.push_back(u"Malen er ZPL og velger UTF-8 med ^CI28 p\u00e5 linje " +
                         DecimalText(traits.utf8CodePageLine) +
                         u", men printerfilen har tegn utenfor ASCII skrevet i malens "
                         u"tegnsett (ANSI), som skriveren da skriver ut feil; skriv ^CI27 i "
                         u"malen, eller sett Tegnsett=UTF-8 under [Program] (--encoding utf-8)");
    }
    return warnings;
  }
  // "Tegnsett=Mal" keeps the bytes of an ANSI template only; it is advised only there and
  // only while it is off.
  const bool templateEncodingHelps = traits.encoding == TextEncoding::kAnsi && !inTemplateEncoding;
  if (traits.zpl && !traits.selectsUtf8 && (traits.singleByteCodePage || !traits.hasCodePage) &&
      filledNonAscii) {
    std::u16string warning = u"Malen er ZPL og ";
    if (traits.singleByteCodePage) {
      warning += u"velger et enkeltbyte-tegnsett med ^CI" +
                 DecimalText(traits.singleByteCodePage->number) + u" p\u00e5 linje " +
                 DecimalText(traits.singleByteCodePage->line);
    } else {
      warning += u"har ingen ^CI, s\u00e5 skriveren bruker et enkeltbyte-tegnsett";
    }
    warning +=
        u", men printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da "
        u"skriver ut feil; ";
    warning += templateEncodingHelps ? kFix : kZplFix;
    warnings.push_back(std::move(warning));
  }
  if (traits.encoding == TextEncoding::kAnsi && traits.binaryLine == 0 && traits.nonAscii > 0 &&
      !traits.zpl) {
    warnings.push_back(u"Malen er lest som ANSI og har " + DecimalText(traits.nonAscii) +
                       u" tegn fra 0x80 og opp (fra linje " + DecimalText(traits.nonAsciiLine) +
                       u": \u00ab" + ShortenToOneLine(traits.nonAsciiLineText, 40) +
                       u"\u00bb), som blir endret n\u00e5r printerfilen skrives som UTF-8; "
                       u"sett Tegnsett=Mal under [Program] (--encoding template) for \u00e5 "
                       u"skrive malens byte uendret");
  }
  if (traits.encoding == TextEncoding::kAnsi && traits.binaryLine > 0 && traits.nonAscii > 0) {
    warnings.push_back(
        u"Malen har bin\u00e6re data (fra linje " + DecimalText(traits.binaryLine) + u"), og " +
        DecimalText(traits.nonAscii) +
        u" byte fra 0x80 og opp blir endret n\u00e5r printerfilen skrives som UTF-8; "
        u"sett Tegnsett=Mal under [Program] (--encoding template) for \u00e5 "
        u"skrive malens byte uendret");
  }
  return warnings;
}

}  // namespace tandrel
