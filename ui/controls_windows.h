// The two kinds of control that Windows lacks: the panel that carries the bottom buttons
// and the speed button that shows a picture and never takes the keyboard focus.
#pragma once

#include <windows.h>

#include "ui/win32_support_windows.h"

namespace tandrel::win32 {

inline constexpr wchar_t kPanelClass[] = L"TandrelPanel";
inline constexpr wchar_t kSpeedButtonClass[] = L"TandrelSpeedButton";

// Registers both window classes for as long as it lives.
class ControlClasses {
 public:
  explicit ControlClasses(HINSTANCE instance);

 private:
  RegisteredClass panel_;
  RegisteredClass speedButton_;
};

// The panel paints the button face with a raised one-pixel bevel and hands the commands of
// its children to its own parent. Create it with WS_EX_CONTROLPARENT so that the dialog
// keys reach into it.
//
// The speed button sends WM_COMMAND with BN_CLICKED to its parent when it is clicked with
// the left mouse button; it shows its picture centred and never takes the focus.
// The picture stays owned by the caller, who keeps it alive while the button shows it.
void SetSpeedButtonPicture(HWND button, HIMAGELIST picture) noexcept;

// A button picture from the program's resources: the first image, imageWidth pixels wide,
// of the named bitmap, scaled from 96 dots per inch to dpi, with the colour of the bitmap's
// lower-left pixel transparent. Empty when the resource is missing.
UniqueImageList LoadButtonPicture(HINSTANCE instance, const wchar_t* name, int imageWidth,
                                  UINT dpi);

}  // namespace tandrel::win32
