/*
 * Takes an error number's text from strerror, converts it to UTF-16 and trims its end.
 */
#include <cstring>

#include "platform/system_error.h"
#include "platform/unicode.h"

namespace tandrel {

std::u16string SysErrorMessage(unsigned long code) {
  return TrimSystemMessage(Utf8ToUtf16(std::strerror(static_cast<int>(code))));
}

}  // namespace tandrel
