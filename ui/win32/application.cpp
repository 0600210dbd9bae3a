#include "ui/win32/application.h"

#include <commctrl.h>

#include "ui/win32/main_window.h"

namespace tandrel::win32 {

namespace {

// The show state that the starter of the process asked for.
int StartShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  ::GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  apartment_ = EnterComApartment();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
}

void TApplication::CreateForm() {
  Guard([this] {
    mainForm_ = std::make_unique<MainWindow>(*this, instance_, mainFormOnTaskBar_);
    mainForm_->Form().FormCreate();
  });
}

int TApplication::Run() {
  if (!mainForm_ || mainForm_->Handle() == nullptr) {
    return 0;
  }
  mainForm_->Show(StartShowState());
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (mainForm_->TranslateDialogKey(message)) {
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // Closing the main window is the only way out, and an ordinary end.
  return 0;
}

void TApplication::ShowError(const std::u16string& text) const {
  // Owned by the active window, so that the tool's windows are disabled while it is up and
  // it gets no taskbar button of its own; the main window when none of ours is active (a
  // failure at start-up, or the user switched away during a run).
  HWND owner = ::GetActiveWindow();
  if (owner == nullptr && mainForm_) {
    owner = mainForm_->Handle();
  }
  ::MessageBoxW(owner, ToWide(text).c_str(), ToWide(title_).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tandrel::win32
