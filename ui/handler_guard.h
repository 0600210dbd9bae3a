// The guard around every handler of the window: a failure that leaves a handler is shown to
// the user and the program goes on.
#pragma once

#include <optional>
#include <string>

namespace tandrel {

// Only inside a catch block: the text the error box shows for the exception being handled,
// or nothing when it is an EAbort (or derived from it), which ends its handler silently.
std::optional<std::u16string> CurrentFailureText() noexcept;

// Runs handler(). A failure that leaves it goes to showError(text) as the error box's text,
// except EAbort, which is dropped. Nothing leaves this function, not even a failure of
// showError itself.
template <typename Handler, typename ShowError>
void CallGuarded(Handler&& handler, ShowError&& showError) noexcept {
  try {
    handler();
  } catch (...) {
    if (std::optional<std::u16string> text = CurrentFailureText()) {
      try {
        showError(*text);
      } catch (...) {
      }
    }
  }
}

}  // namespace tandrel
