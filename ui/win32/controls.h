// The two kinds of control that Windows lacks: the panel that carries the bottom buttons
// and the speed button that shows a picture and never takes the keyboard focus.
#pragma once

#include <windows.h>

#include "ui/win32/win32_support.h"
#include "ui/win32/window.h"

namespace tandrel::win32 {

inline constexpr wchar_t kPanelClass[] = L"TandrelPanel";
inline constexpr wchar_t kSpeedButtonClass[] = L"TandrelSpeedButton";

// The class of one of our windows, whose objects are Window objects: drawn anew whenever its
// size changes, with the arrow pointer and the given background (none: the window paints all
// of itself).
WNDCLASSEXW ControlClass(HINSTANCE instance, const wchar_t* name, HBRUSH background);

// Registers both window classes for as long as it lives.
class ControlClasses {
 public:
  explicit ControlClasses(HINSTANCE instance);

 private:
  RegisteredClass panel_;
  RegisteredClass speedButton_;
};

// Paints the button face with a raised one-pixel bevel and hands the commands of its
// children to its own parent. Create it with WS_EX_CONTROLPARENT so that the dialog keys
// reach into it.
class Panel final : public Window {
 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Sends WM_COMMAND with BN_CLICKED to its parent when it is clicked with the left mouse
// button; shows its picture centred and never takes the focus.
class SpeedButton final : public Window {
 public:
  // The picture stays owned by the caller, who keeps it alive while the button shows it.
  void SetPicture(HIMAGELIST picture) noexcept;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetState(bool pressed, bool hot) noexcept;
  bool PointerInside(LPARAM position) const noexcept;
  void Paint() const noexcept;

  HIMAGELIST picture_ = nullptr;
  bool pressed_ = false;  // the left button went down on it and is still down over it
  bool hot_ = false;      // the pointer is over it
};

// A button picture from the program's resources: the first image, imageWidth pixels wide,
// of the named bitmap, scaled from 96 dots per inch to dpi, with the colour of the bitmap's
// lower-left pixel transparent. Empty when the resource is missing.
UniqueImageList LoadButtonPicture(HINSTANCE instance, const wchar_t* name, int imageWidth,
                                  UINT dpi);

}  // namespace tandrel::win32
