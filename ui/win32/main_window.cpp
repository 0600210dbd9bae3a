#include "ui/win32/main_window.h"

#include <commctrl.h>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "ui/win32/application.h"
#include "ui/win32/message_dialog.h"
#include "ui/win32/screen_cursor.h"

namespace tandrel::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TTandrelForm";
constexpr wchar_t kCaption[] = L"Lage printerfil";
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;

// The client area and the font of the design, at 96 dots per inch.
constexpr int kClientWidth = 381;
constexpr int kClientHeight = 163;
constexpr int kFontHeight = -11;  // Tahoma 8 pt

enum ControlId : int {
  kLabel1 = 10,
  kLabel2,
  kLabel3,
  kMalButton = 20,
  kXmlButton,
  kPrinterButton,
  kMal = 30,
  kXml,
  kPrinter,
  kBottomPanel = 40,
  // "Generer" is the window's OK button.
  kGenererBtn = IDOK,
  // Not IDCANCEL: Escape must not close the window.
  kAvsluttBtn = 50,
};

// One control of the design: where it sits (at 96 dpi, relative to its parent), what it
// is and what it says. In creation order, which is also the drawing and tab order.
struct ControlDesign {
  int id;
  const wchar_t* windowClass;
  const wchar_t* text;
  DWORD style;
  DWORD exStyle;
  bool inBottomPanel;
  int left, top, width, height;
  // Labels take the size of their text in the window's font.
  bool autoSize = false;
};

constexpr DWORD kLabelStyle = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEditStyle = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;

constexpr ControlDesign kDesign[] = {
    {kLabel1, L"STATIC", L"Mal:", kLabelStyle, 0, false, 16, 24, 20, 13, true},
    {kLabel2, L"STATIC", L"Xml:", kLabelStyle, 0, false, 16, 56, 20, 13, true},
    {kLabel3, L"STATIC", L"Printer:", kLabelStyle, 0, false, 16, 88, 36, 13, true},
    {kMalButton, kSpeedButtonClass, L"", 0, 0, false, 352, 16, 23, 22},
    {kXmlButton, kSpeedButtonClass, L"", 0, 0, false, 351, 48, 23, 22},
    {kPrinterButton, kSpeedButtonClass, L"", 0, 0, false, 351, 80, 23, 22},
    {kMal, L"EDIT", L"Mal", kEditStyle, WS_EX_CLIENTEDGE, false, 58, 16, 287, 21},
    {kXml, L"EDIT", L"Xml", kEditStyle, WS_EX_CLIENTEDGE, false, 58, 48, 287, 21},
    {kPrinter, L"EDIT", L"Printer", kEditStyle, WS_EX_CLIENTEDGE, false, 58, 80, 287, 21},
    {kBottomPanel, kPanelClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, false, 0, 122, 381, 41},
    {kGenererBtn, L"BUTTON", L"Generer", WS_TABSTOP | BS_DEFPUSHBUTTON | BS_NOTIFY, 0, true, 8, 8,
     75, 25},
    {kAvsluttBtn, L"BUTTON", L"Avslutt", WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, true, 299, 8,
     75, 25},
};

constexpr const ControlDesign& DesignOf(int id) {
  for (const ControlDesign& design : kDesign) {
    if (design.id == id) {
      return design;
    }
  }
  return kDesign[0];
}

// The pictures: the browse picture is one 16-pixel image, the two button pictures hold a
// normal and a disabled image of 18 pixels side by side, of which only the first is used.
constexpr int kBrowsePictureWidth = 16;
constexpr int kButtonPictureWidth = 18;
// Room between the button's left edge and its picture, at 96 dpi.
constexpr int kButtonPictureMargin = 4;

WNDCLASSEXW MainWindowClass(HINSTANCE instance, HICON largeIcon, HICON smallIcon,
                            WNDPROC windowProc) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = largeIcon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  return windowClass;
}

// The size of a one-line text in the font, as a label that sizes itself to its text takes.
SIZE TextExtent(HWND window, HFONT font, const wchar_t* text) {
  ClientDc dc(window);
  SelectedObject selected(dc.get(), font);
  RECT extent{};
  ::DrawTextW(dc.get(), text, -1, &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return SIZE{extent.right - extent.left, extent.bottom - extent.top};
}

UniqueIcon LoadApplicationIcon(HINSTANCE instance, int sizeMetric) {
  const int size = ::GetSystemMetrics(sizeMetric);
  return UniqueIcon(
      static_cast<HICON>(::LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, 0)));
}

}  // namespace

MainWindow::MainWindow(TApplication& application, HINSTANCE instance, bool appWindow)
    : application_(application),
      instance_(instance),
      largeIcon_(LoadApplicationIcon(instance, SM_CXICON)),
      smallIcon_(LoadApplicationIcon(instance, SM_CXSMICON)),
      windowClass_(MainWindowClass(instance, largeIcon_.get(), smallIcon_.get(), Procedure)),
      controlClasses_(instance),
      form_(*this, ParamStr0()) {
  // Created on the primary monitor, where it will be shown, so that its density is known
  // before the controls are laid out.
  const POINT origin{0, 0};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
  if (!Create(appWindow ? WS_EX_APPWINDOW : 0, kWindowClass, kCaption, kWindowStyle,
              monitor.rcWork.left, monitor.rcWork.top, 0, 0, nullptr, 0, instance)) {
    throw Exception(u"Error creating window");
  }
  CreateControls();
  ApplyDpi(::GetDpiForWindow(Handle()));
}

MainWindow::~MainWindow() {
  // The controls go with the window, while their objects still live.
  DestroyDetached();
}

Window* MainWindow::OwnControl(int id) noexcept {
  switch (id) {
    case kBottomPanel:
      return &bottomPanel_;
    case kMalButton:
      return &malButton_;
    case kXmlButton:
      return &xmlButton_;
    case kPrinterButton:
      return &printerButton_;
    default:
      return nullptr;
  }
}

void MainWindow::CreateControls() {
  for (const ControlDesign& design : kDesign) {
    HWND parent = design.inBottomPanel ? Control(kBottomPanel) : Handle();
    const DWORD style = WS_CHILD | WS_VISIBLE | design.style;
    if (Window* own = OwnControl(design.id)) {
      own->Create(design.exStyle, design.windowClass, design.text, style, design.left, design.top,
                  design.width, design.height, parent, design.id, instance_);
    } else {
      ::CreateWindowExW(design.exStyle, design.windowClass, design.text, style, design.left,
                        design.top, design.width, design.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(design.id)), instance_,
                        nullptr);
    }
  }
  // No length limit in the fields.
  for (int id : {kMal, kXml, kPrinter}) {
    ::SendMessageW(Control(id), EM_SETLIMITTEXT, 0, 0);
  }
  focusOnActivate_ = Control(kMal);
}

HWND MainWindow::Control(int id) const noexcept {
  HWND parent = DesignOf(id).inBottomPanel ? ::GetDlgItem(Handle(), kBottomPanel) : Handle();
  return ::GetDlgItem(parent, id);
}

HWND MainWindow::Field(PathField field) const noexcept {
  switch (field) {
    case PathField::Mal:
      return Control(kMal);
    case PathField::Xml:
      return Control(kXml);
    case PathField::Printer:
      return Control(kPrinter);
  }
  return nullptr;
}

void MainWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  UniqueFont font(::CreateFontW(Scale(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma"));
  for (const ControlDesign& design : kDesign) {
    HWND control = Control(design.id);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    if (design.id == kBottomPanel) {
      continue;
    }
    SIZE size{Scale(design.width, dpi), Scale(design.height, dpi)};
    if (design.autoSize) {
      size = TextExtent(control, font.get(), design.text);
    }
    ::SetWindowPos(control, nullptr, Scale(design.left, dpi), Scale(design.top, dpi), size.cx,
                   size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceBottomPanel();
  // The controls use the new font before the old one goes.
  font_ = std::move(font);

  // The pictures, drawn at the new density; the old ones go once nothing shows them.
  UniqueImageList browse = LoadButtonPicture(instance_, L"BROWSE", kBrowsePictureWidth, dpi);
  for (SpeedButton* button : {&malButton_, &xmlButton_, &printerButton_}) {
    button->SetPicture(browse.get());
  }
  browsePicture_ = std::move(browse);

  UniqueImageList ok = LoadButtonPicture(instance_, L"BBOK", kButtonPictureWidth, dpi);
  UniqueImageList close = LoadButtonPicture(instance_, L"BBCLOSE", kButtonPictureWidth, dpi);
  const std::pair<int, HIMAGELIST> buttonPictures[] = {{kGenererBtn, ok.get()},
                                                       {kAvsluttBtn, close.get()}};
  for (const auto& [id, picture] : buttonPictures) {
    BUTTON_IMAGELIST image{};
    image.himl = picture;
    image.margin.left = Scale(kButtonPictureMargin, dpi);
    image.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    ::SendMessageW(Control(id), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&image));
  }
  okPicture_ = std::move(ok);
  closePicture_ = std::move(close);

  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void MainWindow::PlaceBottomPanel() {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const ControlDesign& panel = DesignOf(kBottomPanel);
  const int height = Scale(panel.height, dpi_);
  ::SetWindowPos(Control(kBottomPanel), nullptr, 0, client.bottom - height, client.right, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE MainWindow::WindowSizeFor(UINT dpi) const {
  RECT frame{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
  ::AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_EXSTYLE)), dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void MainWindow::Show(int showState) {
  // The normal placement: the design's size, centred on the primary screen.
  // Moving there may change the density, and with it the size, so centre once more then.
  for (int pass = 0; pass < 2; ++pass) {
    const UINT dpiBefore = dpi_;
    const POINT origin{0, 0};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    const SIZE size = WindowSizeFor(dpi_);
    ::SetWindowPos(Handle(), nullptr, screen.left + (screen.right - screen.left - size.cx) / 2,
                   screen.top + (screen.bottom - screen.top - size.cy) / 2, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (dpi_ == dpiBefore) {
      break;
    }
  }

  // The first field gets the focus with its whole text selected.
  focusOnActivate_ = Control(kMal);
  ::SendMessageW(focusOnActivate_, EM_SETSEL, 0, -1);

  switch (showState) {
    case SW_SHOWMAXIMIZED:
    case SW_SHOWMINNOACTIVE:
      ::ShowWindow(Handle(), showState);
      break;
    default:
      ::ShowWindow(Handle(), SW_SHOWNORMAL);
      // The system may apply the start request's own show state to the first call; every
      // other state opens the window normal.
      if (!::IsWindowVisible(Handle()) || ::IsIconic(Handle()) || ::IsZoomed(Handle())) {
        ::ShowWindow(Handle(), SW_SHOWNORMAL);
      }
      break;
  }
  ::UpdateWindow(Handle());
}

bool MainWindow::TranslateDialogKey(MSG& message) {
  if (Handle() == nullptr) {
    return false;
  }
  // Only a plain Enter presses the default button; with Shift or Ctrl it does nothing.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      (::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0) &&
      (message.hwnd == Handle() || ::IsChild(Handle(), message.hwnd))) {
    return true;
  }
  return ::IsDialogMessageW(Handle(), &message) != FALSE;
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  application_.Guard([&] { result = OnMessage(message, wParam, lParam); });
  return result;
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = Handle();
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case DM_GETDEFID:
      // Enter presses the focused button, else "Generer".
      return MAKELRESULT(defaultButton_, DC_HASDEFID);
    case WM_ACTIVATE:
      // Remember the focus when the window is left, to give it back when it is activated
      // again (WM_SETFOCUS below).
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window, focus)) {
          focusOnActivate_ = focus;
        }
      }
      break;
    case WM_SETFOCUS:
      if (focusOnActivate_ != nullptr && ::IsWindow(focusOnActivate_)) {
        ::SetFocus(focusOnActivate_);
      }
      return 0;
    case WM_SETCURSOR:
      if (ApplyScreenCursor()) {
        return TRUE;
      }
      break;
    case WM_SIZE:
      PlaceBottomPanel();
      return 0;
    case WM_GETDPISCALEDSIZE:
      // Keep the design's client size exactly at the new density.
      if (!::IsZoomed(window) && !::IsIconic(window)) {
        *reinterpret_cast<SIZE*>(lParam) = WindowSizeFor(LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(wParam));
      const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // The main window is gone: the program ends.
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::OnCommand(WORD id, WORD code) {
  if (code == EN_SETFOCUS || code == BN_SETFOCUS) {
    ShowDefaultButton(id == kAvsluttBtn ? kAvsluttBtn : kGenererBtn);
    return;
  }
  if (code != BN_CLICKED) {
    return;
  }
  switch (id) {
    case kMalButton:
      form_.MalButtonClick();
      break;
    case kXmlButton:
      form_.XmlButtonClick();
      break;
    case kPrinterButton:
      form_.PrinterButtonClick();
      break;
    case kGenererBtn:
      form_.GenererBtnClick();
      break;
    case kAvsluttBtn:
      // The same path as the close box and Alt+F4.
      ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void MainWindow::ShowDefaultButton(int id) {
  defaultButton_ = id;
  for (int button : {kGenererBtn, kAvsluttBtn}) {
    ::SendMessageW(Control(button), BM_SETSTYLE,
                   static_cast<WPARAM>(button == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY,
                   TRUE);
  }
}

std::u16string MainWindow::FieldText(PathField field) const {
  return FromWide(WindowText(Field(field)));
}

void MainWindow::SetFieldText(PathField field, const std::u16string& text) {
  ::SetWindowTextW(Field(field), ToWide(text).c_str());
}

std::optional<std::u16string> MainWindow::ExecuteOpenDialog(const std::u16string& initialDir) {
  if (auto fileName = openDialog_.Execute(Handle(), ToWide(initialDir))) {
    return FromWide(*fileName);
  }
  return std::nullopt;
}

std::optional<std::u16string> MainWindow::ExecuteSaveDialog(const std::u16string& initialDir) {
  if (auto fileName = saveDialog_.Execute(Handle(), ToWide(initialDir))) {
    return FromWide(*fileName);
  }
  return std::nullopt;
}

void MainWindow::SetCursor(TCursor cursor) {
  SetScreenCursor(cursor);
}

void MainWindow::ShowMessage(const std::u16string& text) {
  ShowMessageDialog(Handle(), ToWide(application_.Title()), ToWide(text));
}

}  // namespace tandrel::win32
