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

// The device context of a window's client area, from GetDC; ReleaseDC gives it back.
struct WindowDc {
  HWND window = nullptr;
  HDC dc = nullptr;
  bool operator==(const WindowDc&) const = default;
};
inline void ReleaseWindowDc(const WindowDc& held) noexcept {
  ::ReleaseDC(held.window, held.dc);
}
using UniqueWindowDc = UniqueResource<WindowDc, ReleaseWindowDc>;

inline UniqueWindowDc GetClientDc(HWND window) noexcept {
  HDC dc = ::GetDC(window);
  return dc != nullptr ? UniqueWindowDc(WindowDc{window, dc}) : UniqueWindowDc();
}

// A window being painted, from BeginPaint; EndPaint ends it.
struct WindowPaint {
  HWND window = nullptr;
  PAINTSTRUCT paint{};
  HDC dc() const noexcept { return paint.hdc; }
  bool operator==(const WindowPaint& other) const noexcept {
    return window == other.window && paint.hdc == other.paint.hdc;
  }
};
inline void EndWindowPaint(const WindowPaint& held) noexcept {
  ::EndPaint(held.window, &held.paint);
}
using UniqueWindowPaint = UniqueResource<WindowPaint, EndWindowPaint>;

inline UniqueWindowPaint BeginWindowPaint(HWND window) noexcept {
  WindowPaint painting{window, {}};
  if (::BeginPaint(window, &painting.paint) == nullptr) {
    return {};
  }
  return UniqueWindowPaint(painting);
}

// An object selected into a device context; the object it replaced goes back when the owner
// goes.
struct DcSelection {
  HDC dc = nullptr;
  HGDIOBJ replaced = nullptr;
  bool operator==(const DcSelection&) const = default;
};
inline void RestoreDcSelection(const DcSelection& held) noexcept {
  ::SelectObject(held.dc, held.replaced);
}
using UniqueDcSelection = UniqueResource<DcSelection, RestoreDcSelection>;

inline UniqueDcSelection SelectIntoDc(HDC dc, HGDIOBJ object) noexcept {
  // Regions, the one kind that can fail with HGDI_ERROR, are not selected this way.
  HGDIOBJ replaced = ::SelectObject(dc, object);
  if (replaced == nullptr) {
    return {};
  }
  return UniqueDcSelection(DcSelection{dc, replaced});
}

// A registered window class, by its module and name; UnregisterClassW removes it.
struct ClassRegistration {
  HINSTANCE instance = nullptr;
  const wchar_t* name = nullptr;
  bool operator==(const ClassRegistration&) const = default;
};
inline void UnregisterWindowClass(const ClassRegistration& held) noexcept {
  ::UnregisterClassW(held.name, held.instance);
}
using UniqueWindowClass = UniqueResource<ClassRegistration, UnregisterWindowClass>;

// Empty when the class could not be registered. The name must outlive the owner.
inline UniqueWindowClass RegisterWindowClass(const WNDCLASSEXW& windowClass) noexcept {
  if (::RegisterClassExW(&windowClass) == 0) {
    return {};
  }
  return UniqueWindowClass(ClassRegistration{windowClass.hInstance, windowClass.lpszClassName});
}

// The thread's COM apartment: held when CoInitializeEx succeeded, which CoUninitialize must
// then balance (also when COM was already initialized and it returned S_FALSE).
inline void LeaveComApartment(bool) noexcept {
  ::CoUninitialize();
}
using UniqueComApartment = UniqueResource<bool, LeaveComApartment, false>;

// COM for this thread as a single-threaded apartment.
inline UniqueComApartment EnterComApartment() noexcept {
  return UniqueComApartment(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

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
