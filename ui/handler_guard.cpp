#include "ui/handler_guard.h"

#include <exception>

#include "platform/exceptions.h"

namespace tandrel {

std::optional<std::u16string> CurrentFailureText() noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      return std::nullopt;
    } catch (const std::exception& failure) {
      return ErrorDisplayText(failure);
    } catch (...) {
      // Only standard and platform exceptions are ever raised; anything else is still shown
      // rather than let loose in a window procedure.
      return ErrorDisplayText(Exception(u"Unknown exception"));
    }
  } catch (...) {
    // Not even the text could be made (out of memory): nothing can be shown.
    return std::nullopt;
  }
}

}  // namespace tandrel
