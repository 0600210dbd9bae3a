// What the printer will make of a printer file: a ZPL template whose code page is a
// single-byte one while the file holds UTF-8, and binary data that UTF-8 would change.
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
  bool zpl = false;          // it holds "^XA"
  bool selectsUtf8 = false;  // a ^CI28 selects UTF-8
  // The first ^CI that selects a single-byte set (0 to 13, 27, 31, 33 to 36).
  std::optional<ZplCodePage> singleByteCodePage;
  bool hasCodePage = false;  // it holds any ^CI
  // The line of the first binary data (a NUL, two control characters in a row other than
  // tab and line breaks, or a byte the ANSI code page leaves undefined); 0 when none.
  std::size_t binaryLine = 0;
  // Characters from U+0080 up: in an ANSI template, each a byte that UTF-8 writes as two or
  // three.
  std::size_t nonAscii = 0;
  TextEncoding encoding = TextEncoding::kAnsi;
};

TemplateTraits ReadTemplateTraits(const TemplateText& templateText);

// The warnings for one printer file: filledNonAscii whether the filled text holds a
// character from U+0080 up, writtenAsUtf8 whether the printer file holds it as UTF-8.
std::vector<std::u16string> PrinterLanguageWarnings(const TemplateTraits& traits,
                                                    bool filledNonAscii, bool writtenAsUtf8);

}  // namespace tandrel
