// Small owners of Win32 and COM resources, and the conversion between the program's UTF-16
// texts and the platform's wide strings.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <uxtheme.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows_text.h"

namespace tandrel::win32 {

// Owns one handle and closes it with Close when it goes or is replaced.
template <typename Handle, auto Close>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  Handle release() noexcept { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) noexcept {
    if (handle_ != nullptr) {
      Close(handle_);
    }
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

inline void CloseGdiObject(HGDIOBJ object) noexcept {
  ::DeleteObject(object);
}
inline void CloseIcon(HICON icon) noexcept {
  ::DestroyIcon(icon);
}
inline void CloseImageList(HIMAGELIST list) noexcept {
  ::ImageList_Destroy(list);
}
inline void CloseWindow(HWND window) noexcept {
  ::DestroyWindow(window);
}
inline void CloseDc(HDC dc) noexcept {
  ::DeleteDC(dc);
}
inline void CloseTheme(HTHEME theme) noexcept {
  ::CloseThemeData(theme);
}
inline void CloseLibrary(HMODULE module) noexcept {
  ::FreeLibrary(module);
}

using UniqueFont = UniqueHandle<HFONT, CloseGdiObject>;
using UniqueBitmap = UniqueHandle<HBITMAP, CloseGdiObject>;
using UniqueIcon = UniqueHandle<HICON, CloseIcon>;
using UniqueImageList = UniqueHandle<HIMAGELIST, CloseImageList>;
using UniqueWindow = UniqueHandle<HWND, CloseWindow>;
using UniqueDc = UniqueHandle<HDC, CloseDc>;
using UniqueTheme = UniqueHandle<HTHEME, CloseTheme>;
using UniqueLibrary = UniqueHandle<HMODULE, CloseLibrary>;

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

// A COM interface pointer that releases its reference when it goes.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr& other) noexcept : pointer_(other.pointer_) {
    if (pointer_ != nullptr) {
      pointer_->AddRef();
    }
  }
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}

  Interface* Get() const noexcept { return pointer_; }
  Interface* operator->() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  // For functions that hand out a new reference: releases the current one first.
  Interface** Put() noexcept {
    Reset();
    return &pointer_;
  }
  void Reset() noexcept {
    if (pointer_ != nullptr) {
      std::exchange(pointer_, nullptr)->Release();
    }
  }

 private:
  Interface* pointer_ = nullptr;
};

// A string the shell allocated with CoTaskMemAlloc.
struct CoTaskMemFreer {
  void operator()(wchar_t* text) const noexcept { ::CoTaskMemFree(text); }
};
using CoTaskMemString = std::unique_ptr<wchar_t, CoTaskMemFreer>;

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
