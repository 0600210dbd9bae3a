/*
 * Fetches the system's text for an error code in a buffer that FormatMessageW allocates, and
 * returns a trimmed copy.
 */
#include <windows.h>

#include <memory>

#include "platform/system_error.h"

namespace tandrel {

namespace {
struct LocalFreeDeleter {
  void operator()(wchar_t* p) const { LocalFree(p); }
};
}  // namespace

std::u16string SysErrorMessage(unsigned long code) {
  wchar_t* raw = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Ownership is taken before the length check, so the buffer is freed on each way out, even if
  // building the string throws.
  std::unique_ptr<wchar_t, LocalFreeDeleter> owned(raw);
  if (length == 0) {
    return {};
  }
  return TrimSystemMessage(std::u16string(reinterpret_cast<const char16_t*>(raw), length));
}

}  // namespace tandrel
