// What the printer will make of a printer file: a ZPL template whose code page is a
// single-byte one while the file holds UTF-8, and an ANSI template's own bytes from 0x80 up
// (text or binary data) that UTF-8 would change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/template_text.h"
#include "platform/text_file.h"

namespace tandrel {

// A ^CI command of a ZPL template: the character set it selects.
struct ZplCodePage {
  std::size_t line = 0;
  unsigned number = 0;
};

// What the template itself tells, read once for every data file.
struct TemplateTraits {
  bool zpl = false;                  // it holds "^XA"
  bool selectsUtf8 = false;          // a ^CI28 selects UTF-8
  std::size_t utf8CodePageLine = 0;  // the line of the first ^CI28
  // The first ^CI that selects a single-byte set (0 to 13, 27, 31, 33 to 36).
  std::optional<ZplCodePage> singleByteCodePage;
  bool hasCodePage = false;  // it holds any ^CI
  // The line of the first binary data (a NUL, two control characters in a row other than
  // tab and line breaks, or a byte the ANSI code page leaves undefined); 0 when none. Only
  // a template with characters from U+0080 up is looked at for it, as only their warnings
  // name it: 0 in a template of ASCII bytes.
  std::size_t binaryLine = 0;
  // Characters from U+0080 up: in an ANSI template, each a byte that UTF-8 writes as two or
  // three.
  std::size_t nonAscii = 0;
  // The line of the first of them (0 when none), its place in the template's bytes or
  // units, and that line's text.
  std::size_t nonAsciiLine = 0;
  std::size_t nonAsciiAt = 0;
  std::u16string nonAsciiLineText;
  TextEncoding encoding = TextEncoding::kAnsi;
};

TemplateTraits ReadTemplateTraits(const TemplateText& templateText);

// Whether an ANSI template of plain ASCII declares UTF-8 in its printer language (ZPL's
// ^CI28, and no single-byte ^CI): written in the template's encoding, it is UTF-8.
bool DeclaresUtf8(const TemplateTraits& traits);

// The warnings for one printer file: filledNonAscii whether the filled text holds a
// character from U+0080 up, writtenAsUtf8 whether the printer file holds it as UTF-8 (else
// in the template's own encoding), inTemplateEncoding whether "Tegnsett=Mal" is on (its
// advice is then not given).
std::vector<std::u16string> PrinterLanguageWarnings(const TemplateTraits& traits,
                                                    bool filledNonAscii, bool writtenAsUtf8,
                                                    bool inTemplateEncoding);

}  // namespace tandrel
