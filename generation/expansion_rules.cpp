/*
 * Measures UTF-16 text in UTF-8 bytes without converting it, and words the expansion's two
 * exceptions.
 */
#include "generation/expansion_rules.h"

#include <string>

#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel {

std::uint64_t Utf8Size(std::u16string_view text) {
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t ascii = AsciiPrefixLength(text.substr(i));
    size += ascii;
    i += ascii;
    // Text ending in ASCII leaves no unit to read here.
    if (i == text.size()) {
      break;
    }
    const char16_t unit = text[i];
    // U+00E5 adds 2, U+20AC adds 3.
    size += unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF) ? 2 : 3;
  }
  return size;
}

void ThrowPlaceholderLoop(std::u16string_view placeholder) {
  throw EPlaceholderLoop(u"Plassholderen " + EscapeControls(placeholder) +
                         u" f\u00f8rer tilbake til seg selv");
}

// The message's 1 GiB is fixed text, so it must change along with kMaxExpandedBytes.
void ThrowTooLarge() {
  throw EPrinterFileTooLarge(
      u"Printerfilen er ikke skrevet: teksten vokste over 1 GiB under utfyllingen");
}

}  // namespace tandrel
