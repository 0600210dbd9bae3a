#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {

// Linux has no ANSI code page; Windows-1252 stands for it.
std::u16string DecodeAnsi(std::string_view bytes) {
  return DecodeWindows1252(bytes);
}

}  // namespace tandrel
