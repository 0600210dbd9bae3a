// Owners of Win32 and COM resources, and small helpers of the Windows window.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <uxtheme.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/unique_resource.h"
#include "platform/windows_text.h"

namespace tandrel::win32 {

using tandrel::UniqueResource;

inline void FreeGdiObject(HGDIOBJ object) noexcept {
  ::DeleteObject(object);
}
inline void FreeIcon(HICON icon) noexcept {
  ::DestroyIcon(icon);
}
inline void FreeImageList(HIMAGELIST list) noexcept {
  ::ImageList_Destroy(list);
}
inline void FreeWindow(HWND window) noexcept {
  ::DestroyWindow(window);
}
inline void FreeDc(HDC dc) noexcept {
  ::DeleteDC(dc);
}
inline void FreeTheme(HTHEME theme) noexcept {
  ::CloseThemeData(theme);
}
inline void FreeCoTaskMemory(wchar_t* text) noexcept {
  ::CoTaskMemFree(text);
}
template <typename Interface>
void ReleaseInterface(Interface* pointer) noexcept {
  pointer->Release();
}

using UniqueFont = UniqueResource<HFONT, FreeGdiObject>;
using UniqueBitmap = UniqueResource<HBITMAP, FreeGdiObject>;
using UniqueIcon = UniqueResource<HICON, FreeIcon>;
using UniqueImageList = UniqueResource<HIMAGELIST, FreeImageList>;
using UniqueWindow = UniqueResource<HWND, FreeWindow>;
using UniqueDc = UniqueResource<HDC, FreeDc>;
using UniqueTheme = UniqueResource<HTHEME, FreeTheme>;
// A string the shell allocated with CoTaskMemAlloc.
using CoTaskMemString = UniqueResource<wchar_t*, FreeCoTaskMemory>;
// A reference to a COM interface, released when it goes.
template <typename Interface>
using ComPtr = UniqueResource<Interface*, ReleaseInterface<Interface>>;

// An object selected into a device context for as long as this lives.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(::SelectObject(dc, object)) {}
  ~SelectedObject() { ::SelectObject(dc_, old_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The device context of a window's client area, from GetDC to ReleaseDC.
class ClientDc {
 public:
  explicit ClientDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  ~ClientDc() {
    if (dc_ != nullptr) {
      ::ReleaseDC(window_, dc_);
    }
  }
  ClientDc(const ClientDc&) = delete;
  ClientDc& operator=(const ClientDc&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint to EndPaint.
class PaintScope {
 public:
  explicit PaintScope(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &ps_); }
  ~PaintScope() { ::EndPaint(window_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const noexcept { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
};

// A registered window class, unregistered when this goes.
class RegisteredClass {
 public:
  explicit RegisteredClass(const WNDCLASSEXW& windowClass) noexcept
      : instance_(windowClass.hInstance),
        name_(windowClass.lpszClassName),
        atom_(::RegisterClassExW(&windowClass)) {}
  ~RegisteredClass() {
    if (atom_ != 0) {
      ::UnregisterClassW(name_, instance_);
    }
  }
  RegisteredClass(const RegisteredClass&) = delete;
  RegisteredClass& operator=(const RegisteredClass&) = delete;

 private:
  HINSTANCE instance_;
  const wchar_t* name_;
  ATOM atom_;
};

// The COM apartment of the thread, from CoInitializeEx to CoUninitialize.
class ComApartment {
 public:
  ComApartment() noexcept
      : initialized_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialized_) {
      ::CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

// The whole text of a window.
inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

// A length at 96 dots per inch scaled to the given density.
inline int Scale(int pixelsAt96, UINT dpi) noexcept {
  return ::MulDiv(pixelsAt96, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

}  // namespace tandrel::win32
