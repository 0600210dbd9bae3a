/*
 * Implements two window classes: a speed button that paints itself, and a panel that draws a bevel
 * and passes its children's messages to its own parent. Mouse messages change the button's flags
 * through SetFlags, which asks for a repaint, and the paint code reads flags and picture back from
 * the window. A click travels as WM_COMMAND from button to parent; if that is a panel, it goes on
 * one level up. ControlClasses must exist before a window of either kind is created.
 * LoadButtonPicture makes an image list that SetSpeedButtonPicture can attach to a button.
 */
#include "ui/controls_windows.h"

#include <vssym32.h>
#include <windowsx.h>

#include <cstdlib>

#include "ui/screen_cursor_windows.h"

namespace tandrel::win32 {

namespace {

// The speed button's state lives in its window's extra bytes: the picture, then the flags.
constexpr int kPictureSlot = 0;
// SpeedButtonClass reserves two LONG_PTR values, and Windows zeroes them, so a new button has no
// picture and no flags. Another slot needs a larger cbWndExtra.
constexpr int kFlagsSlot = static_cast<int>(sizeof(LONG_PTR));
constexpr LONG_PTR kPressed = 1;  // the left button went down on it and is still down
constexpr LONG_PTR kHot = 2;      // the pointer is over it

LONG_PTR Flags(HWND button) {
  return ::GetWindowLongPtrW(button, kFlagsSlot);
}

void SetFlags(HWND button, LONG_PTR flags) {
  // WM_MOUSEMOVE arrives again and again; without this test each one would repaint the button.
  if (Flags(button) != flags) {
    ::SetWindowLongPtrW(button, kFlagsSlot, flags);
    ::InvalidateRect(button, nullptr, FALSE);
  }
}

void PaintSpeedButton(HWND button) {
  PaintScope paint(button);
  RECT face{};
  ::GetClientRect(button, &face);
  const LONG_PTR flags = Flags(button);
  const bool pressed = (flags & kPressed) != 0;

  UniqueTheme theme(::IsAppThemed() ? ::OpenThemeData(button, L"BUTTON") : nullptr);
  if (theme) {
    const int state = pressed ? PBS_PRESSED : (flags & kHot) != 0 ? PBS_HOT : PBS_NORMAL;
    ::DrawThemeParentBackground(button, paint.dc(), &face);
    ::DrawThemeBackground(theme.get(), paint.dc(), BP_PUSHBUTTON, state, &face, nullptr);
  } else {
    ::FillRect(paint.dc(), &face, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawFrameControl(paint.dc(), &face, DFC_BUTTON,
                       DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u));
  }

  auto picture = reinterpret_cast<HIMAGELIST>(::GetWindowLongPtrW(button, kPictureSlot));
  int width = 0;
  int height = 0;
  // Centred by halving the spare room: a 16 pixel picture on a 25 pixel face starts at (25 - 16) /
  // 2 = 4, or 5 while pressed.
  if (picture != nullptr && ::ImageList_GetIconSize(picture, &width, &height)) {
    // A pressed button shows its picture one pixel down and to the right.
    const int shift = pressed ? 1 : 0;
    ::ImageList_Draw(picture, 0, paint.dc(), (face.right - width) / 2 + shift,
                     (face.bottom - height) / 2 + shift, ILD_TRANSPARENT);
  }
}

bool PointerInside(HWND button, LPARAM position) {
  RECT client{};
  ::GetClientRect(button, &client);
  // The macros keep the sign, which matters while the mouse is captured: left of the button x is
  // negative. PtInRect leaves out the right and bottom edges, so a 25 pixel face takes x from 0 to
  // 24.
  const POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  return ::PtInRect(&client, point) != FALSE;
}

LRESULT CALLBACK SpeedButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // Pressing it does not move the focus: the speed button never has it.
      ::SetCapture(button);
      SetFlags(button, Flags(button) | kPressed);
      return 0;
    case WM_MOUSEMOVE: {
      LONG_PTR flags = Flags(button);
      // Windows reports WM_MOUSELEAVE once per request, so it is asked for anew when the pointer
      // comes back. kHot marks a request as pending.
      if ((flags & kHot) == 0) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, button, 0};
        ::TrackMouseEvent(&track);
        flags |= kHot;
      }
      // Only a press that began here is followed; dragging off the button raises it and dragging
      // back presses it again.
      if (::GetCapture() == button) {
        flags = PointerInside(button, lParam) ? (flags | kPressed) : (flags & ~kPressed);
      }
      SetFlags(button, flags);
      return 0;
    }
    case WM_MOUSELEAVE:
      SetFlags(button, Flags(button) & ~kHot);
      return 0;
    case WM_LBUTTONUP:
      // Without the capture the press began elsewhere or was broken off, so letting go is no
      // click. ReleaseCapture brings WM_CAPTURECHANGED, which clears kPressed before the parent
      // hears of the click.
      if (::GetCapture() == button) {
        const bool clicked = PointerInside(button, lParam);
        ::ReleaseCapture();
        if (clicked) {
          const auto id = static_cast<WORD>(::GetDlgCtrlID(button));
          ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      SetFlags(button, Flags(button) & ~kPressed);
      return 0;
    case WM_SETCURSOR:
      // TRUE keeps DefWindowProc from putting the class's arrow back.
      if (ApplyScreenCursor()) {
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole button
    case WM_PAINT:
      PaintSpeedButton(button);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(button, message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(panel);
      RECT bounds{};
      ::GetClientRect(panel, &bounds);
      // Highlight on the top and left, shadow on the bottom and right, one pixel wide.
      ::DrawEdge(paint.dc(), &bounds, BDR_RAISEDINNER, BF_RECT);
      return 0;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      // The children talk to the panel as their parent. The result must go back too: for the
      // WM_CTLCOLOR messages it is the brush for the child's background.
      return ::SendMessageW(::GetParent(panel), message, wParam, lParam);
    case WM_SETCURSOR:
      if (ApplyScreenCursor()) {
        return TRUE;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(panel, message, wParam, lParam);
}

WNDCLASSEXW PanelClass(HINSTANCE instance) {
  WNDCLASSEXW panel{};
  panel.cbSize = sizeof(panel);
  panel.style = CS_HREDRAW | CS_VREDRAW;
  panel.lpfnWndProc = PanelProc;
  panel.hInstance = instance;
  panel.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  panel.lpszClassName = kPanelClass;
  return panel;
}

WNDCLASSEXW SpeedButtonClass(HINSTANCE instance) {
  WNDCLASSEXW speedButton{};
  speedButton.cbSize = sizeof(speedButton);
  speedButton.style = CS_HREDRAW | CS_VREDRAW;
  speedButton.lpfnWndProc = SpeedButtonProc;
  speedButton.cbWndExtra = 2 * static_cast<int>(sizeof(LONG_PTR));
  speedButton.hInstance = instance;
  speedButton.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  speedButton.lpszClassName = kSpeedButtonClass;
  return speedButton;
}

}  // namespace

// Windows does not unregister a class that still has windows, so they must be destroyed before
// this object.
ControlClasses::ControlClasses(HINSTANCE instance)
    : panel_(PanelClass(instance)), speedButton_(SpeedButtonClass(instance)) {}

void SetSpeedButtonPicture(HWND button, HIMAGELIST picture) noexcept {
  ::SetWindowLongPtrW(button, kPictureSlot, reinterpret_cast<LONG_PTR>(picture));
  ::InvalidateRect(button, nullptr, TRUE);
}

UniqueImageList LoadButtonPicture(HINSTANCE instance, const wchar_t* name, int imageWidth,
                                  UINT dpi) {
  UniqueBitmap source(
      static_cast<HBITMAP>(::LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!source) {
    return {};
  }
  BITMAP shape{};
  ::GetObjectW(source.get(), sizeof(shape), &shape);
  const int height = std::abs(shape.bmHeight);
  const int width = Scale(imageWidth, dpi);
  const int scaledHeight = Scale(height, dpi);

  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = scaledHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap scaled(::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!scaled) {
    return {};
  }

  COLORREF transparent = 0;
  {
    // The inner block ends before the image list is filled, because the bitmap must not be
    // selected into a device context then. The selections are declared after the contexts and so
    // are destroyed first, while the contexts still exist.
    UniqueDc sourceDc(::CreateCompatibleDC(nullptr));
    UniqueDc targetDc(::CreateCompatibleDC(nullptr));
    SelectedObject sourceSelected(sourceDc.get(), source.get());
    SelectedObject targetSelected(targetDc.get(), scaled.get());
    // Row height - 1 is the lowest, as GDI counts from the top here. The colour is taken before
    // scaling, and COLORONCOLOR drops or repeats pixels without mixing them, so the transparent
    // areas keep one exact colour for the mask.
    transparent = ::GetPixel(sourceDc.get(), 0, height - 1);
    ::SetStretchBltMode(targetDc.get(), COLORONCOLOR);
    ::StretchBlt(targetDc.get(), 0, 0, width, scaledHeight, sourceDc.get(), 0, 0, imageWidth,
                 height, SRCCOPY);
  }

  UniqueImageList picture(::ImageList_Create(width, scaledHeight, ILC_COLOR24 | ILC_MASK, 1, 0));
  if (picture) {
    ::ImageList_AddMasked(picture.get(), scaled.get(), transparent);
  }
  return picture;
}

}  // namespace tandrel::win32
