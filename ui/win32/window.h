// The base of every window of ours, the main window and the custom controls alike: one window
// procedure for all their classes, which finds the object that created the window and hands
// it each message.
#pragma once

#include <windows.h>

#include "ui/win32/win32_support.h"

namespace tandrel::win32 {

class Window {
 public:
  Window() = default;
  // Destroys the window; the messages of its destruction no longer reach this object.
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const noexcept { return window_.get(); }

  // Creates the window, of a class registered with Procedure as its window procedure. From
  // WM_NCCREATE on, its messages go to HandleMessage. False when it could not be created.
  bool Create(DWORD exStyle, const wchar_t* windowClass, const wchar_t* text, DWORD style, int left,
              int top, int width, int height, HWND parent, int id, HINSTANCE instance) noexcept;

  // The window procedure of every class whose windows are Window objects.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
    return ::DefWindowProcW(Handle(), message, wParam, lParam);
  }
  // Destroys the window now, without handing its destruction to HandleMessage: for the
  // destructors of derived classes, whose members the messages must not reach.
  void DestroyDetached() noexcept;

 private:
  UniqueWindow window_;
};

}  // namespace tandrel::win32
