/*
 * Ties a native window to the C++ object that created it. Create passes the object's address
 * through CreateWindowExW, and Procedure stores it in the window's user data at WM_NCCREATE and
 * looks it up there for later messages. While the user data is zero, messages get the system's
 * default handling.
 */
#include "ui/win32/window.h"

namespace tandrel::win32 {

Window::~Window() {
  DestroyDetached();
}

bool Window::Create(DWORD exStyle, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                    int left, int top, int width, int height, HWND parent, int id,
                    HINSTANCE instance) noexcept {
  // A child window's menu handle is its control id.
  HMENU menuOrId =
      (style & WS_CHILD) != 0 ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)) : nullptr;
  ::CreateWindowExW(exStyle, windowClass, text, style, left, top, width, height, parent, menuOrId,
                    instance, this);
  return static_cast<bool>(window_);
}

void Window::DestroyDetached() noexcept {
  if (window_) {
    ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
    // With the user data cleared first, the messages this call sends find no object, so
    // HandleMessage cannot run on a partly destroyed one.
    window_.reset();
  }
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_.reset(window);
  } else {
    self = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  // Messages before WM_NCCREATE (a top-level window gets WM_GETMINMAXINFO first), and those
  // after the object let go of the window.
  if (self == nullptr) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // The system is already destroying the window, so the handle is given up without another
    // DestroyWindow.
    self->window_.release();
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

}  // namespace tandrel::win32
