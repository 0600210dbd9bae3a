/*
 * Shows labels one at a time in a window of its own, with buttons and keys to page through them
 * and to switch the zoom. Input changes form_, and ShowForm then copies its state into the
 * controls, hands the current label to the label view and lays everything out again. The view
 * paints from a bitmap copy that MakeLabelDib makes, so it never reads the form while painting.
 * New content comes in through Refresh, where the update_ callback fills form_. The child controls
 * must exist before ApplyDpi and ShowForm run, since both find them by id.
 */
#include "ui/win32/preview_window.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/exceptions.h"
#include "ui/win32/application.h"
#include "ui/win32/controls.h"
#include "ui/window_design.h"

namespace tandrel::win32 {

namespace {

constexpr wchar_t kPreviewClass[] = L"TandrelPreview";
constexpr wchar_t kLabelViewClass[] = L"TandrelLabelView";

// The ids start above IDOK (1) and IDCANCEL (2), which the dialog key handling sends by itself, so
// a key press cannot be mistaken for one of these controls.
enum ControlId : int {
  kPrevious = 101,
  kPage = 102,
  kNext = 103,
  kZoom = 104,
  kView = 105,
  kNotes = 106,
};

// The layout at 96 dots per inch: the room around the controls, the buttons' size, the page
// text's width, and the window's size when it first opens.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kPageWidth = 110;
constexpr int kStartWidth = 520;
constexpr int kStartHeight = 720;
// How far one click on a scroll arrow moves the label, in pixels.
constexpr int kScrollLine = 16;

HWND CreateChild(HWND parent, HINSTANCE instance, const wchar_t* windowClass, const wchar_t* text,
                 DWORD style, int id) {
  return ::CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

}  // namespace

// Turns the packed dots of a label into a one-bit bitmap with its own storage; the label need not
// outlive the call. The dots must hold height rows of (width + 7) / 8 bytes each.
LabelDib MakeLabelDib(const LabelPicture& label) {
  LabelDib dib;
  BITMAPINFOHEADER& info = dib.header.info;
  info.biSize = sizeof(info);
  info.biWidth = label.width;
  // Negative: the rows go from the top down, as the label's do.
  info.biHeight = -label.height;
  info.biPlanes = 1;
  info.biBitCount = 1;
  info.biCompression = BI_RGB;
  info.biClrUsed = 2;
  // A bit picks its colour by index: a clear bit is white, a set bit black.
  dib.header.colours[0] = RGBQUAD{255, 255, 255, 0};
  dib.header.colours[1] = RGBQUAD{0, 0, 0, 0};
  // The label pads its rows to whole bytes, a DIB to whole 32-bit words, so the rows are copied
  // one by one. A width of 100 gives 13 bytes per row in the label and a stride of 16 in the
  // bitmap; the 3 spare bytes stay zero.
  const auto rowBytes = static_cast<std::size_t>((label.width + 7) / 8);
  const auto stride = static_cast<std::size_t>((label.width + 31) / 32) * 4;
  dib.bits.assign(stride * static_cast<std::size_t>(label.height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(label.height); ++y) {
    std::memcpy(dib.bits.data() + y * stride, label.dots.data() + y * rowBytes, rowBytes);
  }
  return dib;
}

// --- The label view -------------------------------------------------------------------

void LabelView::SetLabel(const LabelPicture* label, PreviewZoom zoom) {
  // A null label leaves an empty bitmap and a size of 0 by 0, for which Paint draws just the
  // background. The size must be set before UpdateScrollBars, which works out the ranges from it.
  dib_ = label != nullptr ? MakeLabelDib(*label) : LabelDib{};
  width_ = label != nullptr ? label->width : 0;
  height_ = label != nullptr ? label->height : 0;
  zoom_ = zoom;
  UpdateScrollBars();
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Sets range and page for the current label and client area; it must run again whenever the label,
// the zoom or the view's size changes. The position is left out of the mask, so paging between
// labels of equal size keeps the place the user scrolled to.
void LabelView::UpdateScrollBars() {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const bool scrolls = zoom_ == PreviewZoom::kOneToOne;
  for (const auto& [bar, size, page] :
       {std::tuple{SB_HORZ, width_, client.right}, std::tuple{SB_VERT, height_, client.bottom}}) {
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof(scroll);
    scroll.fMask = SIF_RANGE | SIF_PAGE;
    // The range is inclusive, hence size - 1. A label 800 wide in a view 300 wide gives 0 to 799
    // with a page of 300, and Windows then stops the position at 500, where the right edge of the
    // label meets that of the view. In the fitted zoom the range is 0 to 0 and nothing scrolls.
    scroll.nMax = scrolls ? std::max(size - 1, 0) : 0;
    scroll.nPage = scrolls ? static_cast<UINT>(std::max(page, 0L)) : 0;
    ::SetScrollInfo(Handle(), bar, &scroll, TRUE);
  }
}

// Works out the wanted position without checking its limits: SetScrollInfo brings it back into the
// range less the page, and Paint reads the corrected value from the bar. So SB_BOTTOM may ask for
// nMax, and a line up from 0 stays at 0.
void LabelView::Scroll(int bar, WORD request) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof(scroll);
  scroll.fMask = SIF_ALL;
  ::GetScrollInfo(Handle(), bar, &scroll);
  int position = scroll.nPos;
  const int page = static_cast<int>(scroll.nPage);
  switch (request) {
    case SB_LINEUP:
      position -= kScrollLine;
      break;
    case SB_LINEDOWN:
      position += kScrollLine;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The message itself carries just 16 bits of the thumb's position; nTrackPos has all 32.
      position = scroll.nTrackPos;
      break;
    case SB_TOP:
      position = scroll.nMin;
      break;
    case SB_BOTTOM:
      position = scroll.nMax;
      break;
    default:
      // SB_ENDSCROLL ends up here: the position has already been set by the requests before it.
      return;
  }
  scroll.fMask = SIF_POS;
  scroll.nPos = position;
  ::SetScrollInfo(Handle(), bar, &scroll, TRUE);
  ::InvalidateRect(Handle(), nullptr, FALSE);
}

// Fills the whole client area first, because the window class has no background brush and nothing
// else would clear the space around the label.
void LabelView::Paint() {
  PaintScope paint(Handle());
  HDC dc = paint.dc();
  RECT client{};
  ::GetClientRect(Handle(), &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNSHADOW));
  if (width_ <= 0 || height_ <= 0) {
    return;
  }
  // The fitted picture is stretched with HALFTONE, which averages dots instead of dropping them,
  // so thin bars and lines stay visible; that mode needs the brush origin set again afterwards. At
  // one to one no averaging is wanted.
  const PictureSize drawn = DrawnSize(width_, height_, zoom_, {client.right, client.bottom});
  int left = (client.right - drawn.width) / 2;
  int top = (client.bottom - drawn.height) / 2;
  if (zoom_ == PreviewZoom::kOneToOne) {
    // Larger than the view, it starts at the scroll position; smaller, it stays centred.
    if (drawn.width > client.right) {
      left = -::GetScrollPos(Handle(), SB_HORZ);
    }
    if (drawn.height > client.bottom) {
      top = -::GetScrollPos(Handle(), SB_VERT);
    }
  }
  ::SetStretchBltMode(dc, zoom_ == PreviewZoom::kFit ? HALFTONE : COLORONCOLOR);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);
  ::StretchDIBits(dc, left, top, drawn.width, drawn.height, 0, 0, width_, height_, dib_.bits.data(),
                  reinterpret_cast<const BITMAPINFO*>(&dib_.header), DIB_RGB_COLORS, SRCCOPY);
}

LRESULT LabelView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
      Scroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      Scroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      // Just the direction of the wheel counts: each message moves the label one scroll line, 16
      // pixels, however large the delta is.
      Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
      return 0;
    default:
      break;
  }
  return DefaultHandling(message, wParam, lParam);
}

// --- The window -----------------------------------------------------------------------

PreviewWindow::PreviewWindow(TApplication& application, HINSTANCE instance, HWND owner,
                             std::function<void(PreviewForm&)> update)
    : application_(application),
      instance_(instance),
      update_(std::move(update)),
      windowClass_(
          ControlClass(instance, kPreviewClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))),
      viewClass_(ControlClass(instance, kLabelViewClass, nullptr)) {
  // The window starts with no size and invisible; Show gives it its first place and size.
  if (!Create(0, kPreviewClass, ToWide(kPreviewCaption).c_str(),
              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, 0,
              instance)) {
    throw Exception(u"Error creating window");
  }
  HWND window = Handle();
  CreateChild(window, instance, L"BUTTON", L"< Forrige", WS_TABSTOP | BS_PUSHBUTTON, kPrevious);
  CreateChild(window, instance, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, kPage);
  CreateChild(window, instance, L"BUTTON", L"Neste >", WS_TABSTOP | BS_PUSHBUTTON, kNext);
  CreateChild(window, instance, L"BUTTON", L"", WS_TABSTOP | BS_PUSHBUTTON, kZoom);
  view_.Create(WS_EX_CLIENTEDGE, kLabelViewClass, L"",
               WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, window, kView,
               instance);
  CreateChild(window, instance, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kNotes);
  // The density is known only once the window exists. ApplyDpi comes before ShowForm, whose layout
  // measures the notes with font_ and scales by dpi_.
  ApplyDpi(::GetDpiForWindow(window));
  ShowForm();
}

PreviewWindow::~PreviewWindow() {
  DestroyDetached();
}

void PreviewWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  // A negative height asks for the height of the characters rather than that of the line cell.
  UniqueFont font(::CreateFontW(Scale(-kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                ToWide(kFontName).c_str()));
  for (int id : {kPrevious, kPage, kNext, kZoom, kNotes}) {
    ::SendMessageW(::GetDlgItem(Handle(), id), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()),
                   FALSE);
  }
  // The previous font stays in font_ until every control has been given the new one, so none is
  // left with a deleted font. Layout must follow, as it measures with font_.
  font_ = std::move(font);
  Layout();
}

// Places the controls from the client size, dpi_, font_ and the text now in the notes control. It
// changes no content, so it can run at any time once the controls exist.
void PreviewWindow::Layout() {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const int margin = Scale(kMargin, dpi_);
  const int buttonWidth = Scale(kButtonWidth, dpi_);
  const int buttonHeight = Scale(kButtonHeight, dpi_);
  // In a very small or minimised window the computed sizes turn negative; they are raised to 0.
  const auto place = [this](int id, int left, int top, int width, int height) {
    ::SetWindowPos(::GetDlgItem(Handle(), id), nullptr, left, top, std::max(width, 0),
                   std::max(height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  int left = margin;
  place(kPrevious, left, margin, buttonWidth, buttonHeight);
  left += buttonWidth + margin;
  place(kPage, left, margin, Scale(kPageWidth, dpi_), buttonHeight);
  left += Scale(kPageWidth, dpi_) + margin;
  place(kNext, left, margin, buttonWidth, buttonHeight);
  place(kZoom, client.right - margin - buttonWidth, margin, buttonWidth, buttonHeight);

  // The notes take the height of their lines, at most a third of the window.
  HWND notes = ::GetDlgItem(Handle(), kNotes);
  // The text is read back from the control, so ShowForm has to set it before it calls Layout.
  const std::wstring text = WindowText(notes);
  const int width = client.right - 2 * margin;
  int notesHeight = 0;
  if (!text.empty()) {
    // The measurement uses the control's own font, width and breaking rules; with others, the
    // height would not match the lines that the control draws.
    ClientDc dc(notes);
    SelectedObject selected(dc.get(), font_.get());
    RECT extent{0, 0, width, 0};
    ::DrawTextW(dc.get(), text.c_str(), -1, &extent,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    notesHeight = std::min(static_cast<int>(extent.bottom), static_cast<int>(client.bottom / 3));
  }
  const int viewTop = margin + buttonHeight + margin;
  const int notesTop = client.bottom - margin - notesHeight;
  // The view gets what is left between the buttons and the notes. At 96 dots per inch, with a
  // client height of 700 and notes 30 high, it runs from 41 to 654, a margin above the notes at
  // 662. Without notes it reaches down to 692.
  place(kView, margin, viewTop, width, notesTop - (notesHeight > 0 ? margin : 0) - viewTop);
  place(kNotes, margin, notesTop, width, notesHeight);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Place and size are set on the first call alone; later calls bring the window back as the user
// left it, restored if it was minimised.
void PreviewWindow::Show() {
  if (!shown_) {
    // The first time beside the owner, or where it fits on the owner's screen.
    shown_ = true;
    const int width = Scale(kStartWidth, dpi_);
    const int height = Scale(kStartHeight, dpi_);
    RECT owner{};
    ::GetWindowRect(::GetWindow(Handle(), GW_OWNER), &owner);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromRect(&owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int left = std::clamp(static_cast<int>(owner.right), static_cast<int>(work.left),
                                std::max(static_cast<int>(work.right) - width, 0));
    const int top = std::clamp(static_cast<int>(owner.top), static_cast<int>(work.top),
                               std::max(static_cast<int>(work.bottom) - height, 0));
    ::SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(Handle(), ::IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(Handle());
}

// If the callback throws, ShowForm is skipped and the controls keep what they showed before.
void PreviewWindow::Refresh() {
  update_(form_);
  ShowForm();
}

// Brings every control in line with form_; it must follow each change of the form, or the buttons
// and the label would show an old state.
void PreviewWindow::ShowForm() {
  view_.SetLabel(form_.CurrentLabel(), form_.Zoom());
  ::SetWindowTextW(::GetDlgItem(Handle(), kPage), ToWide(form_.PageText()).c_str());
  ::SetWindowTextW(::GetDlgItem(Handle(), kZoom), ToWide(form_.ZoomButtonText()).c_str());
  ::EnableWindow(::GetDlgItem(Handle(), kPrevious), form_.HasPrevious());
  ::EnableWindow(::GetDlgItem(Handle(), kNext), form_.HasNext());
  std::u16string notes;
  for (const std::u16string& note : form_.Notes()) {
    notes += (notes.empty() ? u"" : u"\r\n") + note;
  }
  ::SetWindowTextW(::GetDlgItem(Handle(), kNotes), ToWide(notes).c_str());
  Layout();
}

// Meant for the message loop, before a message is dispatched; true means that it has been dealt
// with. Messages for other windows are left alone.
bool PreviewWindow::TranslateKey(MSG& message) {
  HWND window = Handle();
  if (window == nullptr || (message.hwnd != window && !::IsChild(window, message.hwnd))) {
    return false;
  }
  if (message.message == WM_KEYDOWN) {
    // These keys are taken before IsDialogMessageW sees them: it would use the arrows to move the
    // focus between the buttons and turn Escape into a plain IDCANCEL command.
    switch (message.wParam) {
      case VK_F5:
        application_.Guard([this] { Refresh(); });
        return true;
      case VK_LEFT:
      case VK_PRIOR:
        form_.PreviousClick();
        ShowForm();
        return true;
      case VK_RIGHT:
      case VK_NEXT:
        form_.NextClick();
        ShowForm();
        return true;
      case VK_ESCAPE:
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        return true;
      default:
        break;
    }
  }
  return ::IsDialogMessageW(window, &message) != FALSE;
}

LRESULT PreviewWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Stays 0 if OnMessage throws, since the assignment is then never reached.
  LRESULT result = 0;
  application_.Guard([&] { result = OnMessage(message, wParam, lParam); });
  return result;
}

LRESULT PreviewWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kPrevious:
            form_.PreviousClick();
            break;
          case kNext:
            form_.NextClick();
            break;
          case kZoom:
            form_.ZoomClick();
            break;
          default:
            // Enter can arrive here as IDOK, which has a notification code of 0 just like
            // BN_CLICKED; it changes nothing, so ShowForm is not needed.
            return 0;
        }
        ShowForm();
      }
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_CLOSE:
      // Closed, it is hidden: the next opening shows it where the user left it.
      ::ShowWindow(Handle(), SW_HIDE);
      return 0;
    case WM_DPICHANGED: {
      // The new density has to be in dpi_ before the window takes the suggested size, because the
      // WM_SIZE that follows lays out with it.
      ApplyDpi(HIWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefaultHandling(message, wParam, lParam);
}

}  // namespace tandrel::win32
