/*
 * Draws the panel and the speed button, turns mouse messages into button clicks, and loads the
 * button pictures. A click travels as WM_COMMAND from the speed button to its parent, and a panel
 * passes such messages one level further up. The speed button's look depends on two flags, pressed
 * and hot, which the mouse messages change through SetState and Paint reads when the repaint
 * comes. Mouse capture ties a press to its release, even when the pointer leaves the button in
 * between.
 */
#include "ui/win32/controls.h"

#include <vssym32.h>
#include <windowsx.h>

#include <cstdlib>

#include "ui/win32/screen_cursor.h"
#include "ui/win32/window.h"

namespace tandrel::win32 {

WNDCLASSEXW ControlClass(HINSTANCE instance, const wchar_t* name, HBRUSH background) {
  WNDCLASSEXW control{};
  control.cbSize = sizeof(control);
  control.style = CS_HREDRAW | CS_VREDRAW;
  control.lpfnWndProc = Window::Procedure;
  control.hInstance = instance;
  control.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  control.hbrBackground = background;
  control.lpszClassName = name;
  return control;
}

// The panel's background is a system colour number raised by one, the form in which a window class
// takes a colour in place of a brush. The speed button has no background, because Paint fills its
// whole face.
ControlClasses::ControlClasses(HINSTANCE instance)
    : panel_(ControlClass(instance, kPanelClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))),
      speedButton_(ControlClass(instance, kSpeedButtonClass, nullptr)) {}

LRESULT Panel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(Handle());
      RECT bounds{};
      ::GetClientRect(Handle(), &bounds);
      // Highlight on the top and left, shadow on the bottom and right, one pixel wide.
      ::DrawEdge(paint.dc(), &bounds, BDR_RAISEDINNER, BF_RECT);
      return 0;
    }
    // The parent's answer is returned as it stands, since the colour messages expect a brush back
    // for the child to paint with.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return ::SendMessageW(::GetParent(Handle()), message, wParam, lParam);
    case WM_SETCURSOR:
      if (ApplyScreenCursor()) {
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefaultHandling(message, wParam, lParam);
}

void SpeedButton::SetPicture(HIMAGELIST picture) noexcept {
  picture_ = picture;
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void SpeedButton::SetState(bool pressed, bool hot) noexcept {
  // Mouse moves arrive in a stream, so only a real change causes a repaint.
  if (pressed != pressed_ || hot != hot_) {
    pressed_ = pressed;
    hot_ = hot;
    ::InvalidateRect(Handle(), nullptr, FALSE);
  }
}

bool SpeedButton::PointerInside(LPARAM position) const noexcept {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  // The coordinates are signed: with the mouse captured, a pointer left of or above the button
  // gives negative values, such as -3, which must count as outside.
  const POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  return ::PtInRect(&client, point) != FALSE;
}

void SpeedButton::Paint() const noexcept {
  PaintScope paint(Handle());
  RECT face{};
  ::GetClientRect(Handle(), &face);

  // Without visual styles, or when the theme gives no button data, the classic frame below is
  // drawn instead. That one has no hot look.
  UniqueTheme theme(::IsAppThemed() ? ::OpenThemeData(Handle(), L"BUTTON") : nullptr);
  if (theme) {
    const int state = pressed_ ? PBS_PRESSED : hot_ ? PBS_HOT : PBS_NORMAL;
    ::DrawThemeParentBackground(Handle(), paint.dc(), &face);
    ::DrawThemeBackground(theme.get(), paint.dc(), BP_PUSHBUTTON, state, &face, nullptr);
  } else {
    ::FillRect(paint.dc(), &face, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawFrameControl(paint.dc(), &face, DFC_BUTTON,
                       DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0u));
  }

  int width = 0;
  int height = 0;
  if (picture_ != nullptr && ::ImageList_GetIconSize(picture_, &width, &height)) {
    // A pressed button shows its picture one pixel down and to the right.
    const int shift = pressed_ ? 1 : 0;
    ::ImageList_Draw(picture_, 0, paint.dc(), (face.right - width) / 2 + shift,
                     (face.bottom - height) / 2 + shift, ILD_TRANSPARENT);
  }
}

LRESULT SpeedButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // Pressing it does not move the focus: the speed button never has it.
      ::SetCapture(Handle());
      SetState(true, hot_);
      return 0;
    case WM_MOUSEMOVE: {
      // Windows reports the leaving only once per request, so it is asked for again at each entry.
      // While hot_ is set, a request is already pending.
      if (!hot_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
        ::TrackMouseEvent(&track);
      }
      // During a press the button rises when the pointer slides off it and sinks again when it
      // comes back. Without the capture a move leaves the pressed flag as it was.
      const bool pressed = ::GetCapture() == Handle() ? PointerInside(lParam) : pressed_;
      SetState(pressed, true);
      return 0;
    }
    case WM_MOUSELEAVE:
      SetState(pressed_, false);
      return 0;
    case WM_LBUTTONUP:
      // A release counts only when the press began on this button, which the capture shows.
      if (::GetCapture() == Handle()) {
        // Decided before the capture is released, since the release itself sends
        // WM_CAPTURECHANGED, which raises the button. The command goes last, so a handler that
        // opens a dialog runs with the mouse already free.
        const bool clicked = PointerInside(lParam);
        ::ReleaseCapture();
        if (clicked) {
          const auto id = static_cast<WORD>(::GetDlgCtrlID(Handle()));
          ::SendMessageW(::GetParent(Handle()), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Handle()));
        }
      }
      return 0;
    // Comes both after our own release and when another window takes the capture, so an
    // interrupted press does not leave the button down.
    case WM_CAPTURECHANGED:
      SetState(false, hot_);
      return 0;
    case WM_SETCURSOR:
      if (ApplyScreenCursor()) {
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole button
    case WM_PAINT:
      Paint();
      return 0;
    default:
      break;
  }
  return DefaultHandling(message, wParam, lParam);
}

UniqueImageList LoadButtonPicture(HINSTANCE instance, const wchar_t* name, int imageWidth,
                                  UINT dpi) {
  UniqueBitmap source(
      static_cast<HBITMAP>(::LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // An empty result is no error for the button: Paint then draws the face without a picture.
  if (!source) {
    return {};
  }
  BITMAP shape{};
  ::GetObjectW(source.get(), sizeof(shape), &shape);
  const int height = std::abs(shape.bmHeight);
  // At 144 dpi a 16-pixel image becomes 24 pixels wide.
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

  // The block ends the selections before the image list takes the scaled bitmap, which must not be
  // selected in a device context at that time.
  COLORREF transparent = 0;
  {
    UniqueDc sourceDc(::CreateCompatibleDC(nullptr));
    UniqueDc targetDc(::CreateCompatibleDC(nullptr));
    SelectedObject sourceSelected(sourceDc.get(), source.get());
    SelectedObject targetSelected(targetDc.get(), scaled.get());
    // Read from the unscaled bitmap. The stretch mode below drops or repeats pixels without
    // blending them, so the background keeps exactly this colour and the mask finds all of it.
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
