#include "generation/expansion_rules.h"

#include <string>

#include "platform/exceptions.h"

namespace tandrel {

std::uint64_t Utf8Size(std::u16string_view text) {
  std::uint64_t size = 0;
  for (const char16_t unit : text) {
    size += unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF) ? 2 : 3;
  }
  return size;
}

void ThrowPlaceholderLoop(std::u16string_view placeholder) {
  throw EPlaceholderLoop(u"Plassholderen " + std::u16string(placeholder) +
                         u" f\u00f8rer tilbake til seg selv");
}

void ThrowTooLarge() {
  throw EPrinterFileTooLarge(u"Printerfilen blir for stor (over 1 GiB)");
}

}  // namespace tandrel
