#include "ui/win32/main_window.h"

#include <commctrl.h>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "ui/win32/application.h"
#include "ui/win32/message_dialog.h"
#include "ui/win32/screen_cursor.h"
#include "ui/window_design.h"

namespace tandrel::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TTandrelForm";
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;

// The item "Forhåndsvisning" of the window menu: a command of our own, below the system's.
constexpr UINT kPreviewCommand = 0x0110;

// The control ids: for the controls that serve a path field, the first id plus the field.
enum ControlId : int {
  kFirstLabel = 10,
  kFirstBrowseButton = 20,
  kFirstField = 30,
  kBottomPanel = 40,
  // "Generer" is the window's OK button.
  kGenererBtn = IDOK,
  // Not IDCANCEL: Escape must not close the window.
  kAvsluttBtn = 50,
};

int IdOf(const ControlDesign& design) {
  const int field = static_cast<int>(design.field);
  switch (design.role) {
    case ControlRole::FieldLabel:
      return kFirstLabel + field;
    case ControlRole::Browse:
      return kFirstBrowseButton + field;
    case ControlRole::Field:
      return kFirstField + field;
    case ControlRole::BottomPanel:
      return kBottomPanel;
    case ControlRole::Generate:
      return kGenererBtn;
    case ControlRole::Close:
      return kAvsluttBtn;
  }
  return 0;
}

// The control of the design with that id, or nullptr.
const ControlDesign* DesignWithId(int id) {
  for (const ControlDesign& design : WindowControls()) {
    if (IdOf(design) == id) {
      return &design;
    }
  }
  return nullptr;
}

// The window class, style and extended style of each kind of control.
struct KindClass {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

KindClass ClassOf(const ControlDesign& design) {
  switch (design.kind) {
    case ControlKind::Label:
      return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Edit:
      return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::SpeedButton:
      return {kSpeedButtonClass, 0, 0};
    case ControlKind::Panel:
      return {kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case ControlKind::Button: {
      const DWORD push = design.role == ControlRole::Generate ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      return {L"BUTTON", push | BS_NOTIFY, 0};
    }
  }
  return {L"STATIC", 0, 0};
}

// The bitmap resource of each picture.
const wchar_t* ResourceOf(ControlPicture picture) {
  switch (picture) {
    case ControlPicture::Browse:
      return L"BROWSE";
    case ControlPicture::Ok:
      return L"BBOK";
    case ControlPicture::Close:
      return L"BBCLOSE";
    case ControlPicture::None:
      break;
  }
  return nullptr;
}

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
  if (!Create(appWindow ? WS_EX_APPWINDOW : 0, kWindowClass, ToWide(kWindowCaption).c_str(),
              kWindowStyle, monitor.rcWork.left, monitor.rcWork.top, 0, 0, nullptr, 0, instance)) {
    throw Exception(u"Error creating window");
  }
  CreateControls();
  ApplyDpi(::GetDpiForWindow(Handle()));

  HMENU windowMenu = ::GetSystemMenu(Handle(), FALSE);
  ::AppendMenuW(windowMenu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(windowMenu, MF_STRING, kPreviewCommand, ToWide(kPreviewMenuItem).c_str());
  // An open preview follows every run of "Generer".
  form_.SetAfterRun([this] {
    if (preview_ && ::IsWindowVisible(preview_->Handle())) {
      application_.Guard([this] { preview_->Refresh(); });
    }
  });
}

MainWindow::~MainWindow() {
  // The controls go with the window, while their objects still live.
  DestroyDetached();
}

Window* MainWindow::OwnControl(const ControlDesign& design) noexcept {
  switch (design.kind) {
    case ControlKind::Panel:
      return &bottomPanel_;
    case ControlKind::SpeedButton:
      return &browseButtons_[static_cast<std::size_t>(design.field)];
    default:
      return nullptr;
  }
}

void MainWindow::CreateControls() {
  for (const ControlDesign& design : WindowControls()) {
    HWND parent = design.inBottomPanel ? Control(ControlRole::BottomPanel) : Handle();
    const KindClass kind = ClassOf(design);
    const DWORD style =
        WS_CHILD | WS_VISIBLE | (design.tabOrder >= 0 ? WS_TABSTOP : 0) | kind.style;
    const std::wstring text = ToWide(design.text);
    const DesignRect& place = design.place;
    const int id = IdOf(design);
    if (Window* own = OwnControl(design)) {
      own->Create(kind.exStyle, kind.windowClass, text.c_str(), style, place.left, place.top,
                  place.width, place.height, parent, id, instance_);
    } else {
      ::CreateWindowExW(kind.exStyle, kind.windowClass, text.c_str(), style, place.left, place.top,
                        place.width, place.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    }
  }
  // No length limit in the fields.
  for (PathField field : {PathField::Mal, PathField::Xml, PathField::Printer}) {
    ::SendMessageW(Field(field), EM_SETLIMITTEXT, 0, 0);
  }
  focusOnActivate_ = Field(PathField::Mal);
}

HWND MainWindow::Control(const ControlDesign& design) const noexcept {
  HWND parent = design.inBottomPanel ? ::GetDlgItem(Handle(), kBottomPanel) : Handle();
  return ::GetDlgItem(parent, IdOf(design));
}

HWND MainWindow::Control(ControlRole role) const noexcept {
  return Control(ControlWith(role));
}

HWND MainWindow::Field(PathField field) const noexcept {
  return Control(ControlWith(ControlRole::Field, field));
}

void MainWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  UniqueFont font(::CreateFontW(Scale(-kFontPixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                ToWide(kFontName).c_str()));
  for (const ControlDesign& design : WindowControls()) {
    HWND control = Control(design);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    if (design.role == ControlRole::BottomPanel) {
      continue;
    }
    const DesignRect& place = design.place;
    SIZE size{Scale(place.width, dpi), Scale(place.height, dpi)};
    if (design.kind == ControlKind::Label) {
      // Labels take the size of their text in the window's font.
      size = TextExtent(control, font.get(), ToWide(design.text).c_str());
    }
    ::SetWindowPos(control, nullptr, Scale(place.left, dpi), Scale(place.top, dpi), size.cx,
                   size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceBottomPanel();
  // The controls use the new font before the old one goes.
  font_ = std::move(font);

  // The pictures, drawn at the new density; the old ones go once nothing shows them.
  Pictures pictures;
  for (ControlPicture picture :
       {ControlPicture::Browse, ControlPicture::Ok, ControlPicture::Close}) {
    pictures[static_cast<std::size_t>(picture)] =
        LoadButtonPicture(instance_, ResourceOf(picture), PictureWidth(picture), dpi);
  }
  for (const ControlDesign& design : WindowControls()) {
    HIMAGELIST picture = pictures[static_cast<std::size_t>(design.picture)].get();
    if (design.kind == ControlKind::SpeedButton) {
      browseButtons_[static_cast<std::size_t>(design.field)].SetPicture(picture);
    } else if (design.kind == ControlKind::Button) {
      BUTTON_IMAGELIST image{};
      image.himl = picture;
      image.margin.left = Scale(kButtonPictureMargin, dpi);
      image.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
      ::SendMessageW(Control(design), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&image));
    }
  }
  pictures_ = std::move(pictures);

  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void MainWindow::PlaceBottomPanel() {
  RECT client{};
  ::GetClientRect(Handle(), &client);
  const int height = Scale(ControlWith(ControlRole::BottomPanel).place.height, dpi_);
  ::SetWindowPos(Control(ControlRole::BottomPanel), nullptr, 0, client.bottom - height,
                 client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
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
  focusOnActivate_ = Field(PathField::Mal);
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

void MainWindow::OpenPreview() {
  if (!preview_) {
    preview_ = std::make_unique<PreviewWindow>(
        application_, instance_, Handle(),
        [this](PreviewForm& preview) { form_.UpdatePreview(preview); });
  }
  preview_->Show();
  preview_->Refresh();
}

bool MainWindow::TranslateDialogKey(MSG& message) {
  if (Handle() == nullptr) {
    return false;
  }
  if (preview_ && preview_->TranslateKey(message)) {
    return true;
  }
  if (message.message == WM_KEYDOWN && message.wParam == VK_F5 &&
      (message.hwnd == Handle() || ::IsChild(Handle(), message.hwnd))) {
    application_.Guard([this] { OpenPreview(); });
    return true;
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
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == kPreviewCommand) {
        OpenPreview();
        return 0;
      }
      break;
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
  const ControlDesign* design = DesignWithId(id);
  if (code != BN_CLICKED || design == nullptr) {
    return;
  }
  switch (design->role) {
    case ControlRole::Browse:
      switch (design->field) {
        case PathField::Mal:
          form_.MalButtonClick();
          break;
        case PathField::Xml:
          form_.XmlButtonClick();
          break;
        case PathField::Printer:
          form_.PrinterButtonClick();
          break;
      }
      break;
    case ControlRole::Generate:
      form_.GenererBtnClick();
      break;
    case ControlRole::Close:
      // The same path as the close box and Alt+F4.
      ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void MainWindow::ShowDefaultButton(int id) {
  defaultButton_ = id;
  for (const ControlRole role : {ControlRole::Generate, ControlRole::Close}) {
    const int button = IdOf(ControlWith(role));
    ::SendMessageW(Control(role), BM_SETSTYLE,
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
