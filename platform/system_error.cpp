/*
 * Turns a system error code into message text, from FormatMessageW on Windows and strerror
 * elsewhere; both results pass through TrimSystemMessage.
 */
#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/unique_resource.h"
#else
#include <cstring>

#include "platform/unicode.h"
#endif

namespace tandrel {

#ifdef _WIN32
namespace {

void FreeLocal(wchar_t* text) noexcept {
  LocalFree(text);
}
// A text that FormatMessageW allocated with LocalAlloc.
using LocalText = UniqueResource<wchar_t*, FreeLocal>;

}  // namespace
#endif

std::u16string TrimSystemMessage(std::u16string message) {
  // Comparing with the space also covers tabs, CR and LF: "Access is denied.\r\n" loses its line
  // break first and then its full stop.
  while (!message.empty() && (message.back() <= u' ' || message.back() == u'.')) {
    message.pop_back();
  }
  return message;
}

std::u16string SysErrorMessage(unsigned long code) {
#ifdef _WIN32
  LocalText text;
  // With ALLOCATE_BUFFER the function stores a pointer to its own buffer through this argument,
  // hence the cast. IGNORE_INSERTS keeps sequences such as %1 as they are, since no arguments are
  // given.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(text.put()), 0, nullptr);
  if (length == 0) {
    return {};
  }
  return TrimSystemMessage(std::u16string(reinterpret_cast<const char16_t*>(text.get()), length));
#else
  return TrimSystemMessage(Utf8ToUtf16(std::strerror(static_cast<int>(code))));
#endif
}

}  // namespace tandrel
