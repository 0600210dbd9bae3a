#include "ui/win32/screen_cursor.h"

namespace tandrel::win32 {

namespace {

// One thread runs the whole program, so a plain flag serves.
bool waitPointerShown = false;

}  // namespace

void ShowWaitPointer(bool shown) noexcept {
  waitPointerShown = shown;
  if (shown) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    return;
  }
  // Let the window under the pointer choose its pointer again, as a mouse move would.
  POINT position{};
  ::GetCursorPos(&position);
  HWND window = ::WindowFromPoint(position);
  if (window != nullptr && ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
    const LRESULT hit = ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(position.x, position.y));
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
  } else {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  }
}

bool ApplyScreenCursor() noexcept {
  if (!waitPointerShown) {
    return false;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  return true;
}

}  // namespace tandrel::win32
