// The application object: it starts the program's one window, runs the message loop and
// shows every failure that leaves a handler in the error box.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui/handler_guard.h"
#include "ui/win32/win32_support.h"

namespace tandrel::win32 {

class MainWindow;

class TApplication {
 public:
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // COM for this thread as a single-threaded apartment, and the common controls.
  void Initialize();
  // The main window gets its own taskbar button. Set before the main window exists.
  void SetMainFormOnTaskBar(bool value) noexcept { mainFormOnTaskBar_ = value; }
  // The caption of the error box and of the message dialog.
  void SetTitle(std::u16string title) { title_ = std::move(title); }
  const std::u16string& Title() const noexcept { return title_; }

  // Builds the main window, invisible, and runs its creation handler. A failure of either
  // is shown in the error box and start-up goes on.
  void CreateForm();
  // Shows the main window in the show state of the start request and handles messages
  // until it is closed. Gives the exit code.
  int Run();

  // Runs a handler under the error display.
  template <typename Handler>
  void Guard(Handler&& handler) noexcept {
    CallGuarded(std::forward<Handler>(handler),
                [this](const std::u16string& text) { ShowError(text); });
  }

  // The error box: the text, the title as caption, the error icon and one "OK", owned by
  // the thread's active window.
  void ShowError(const std::u16string& text) const;

 private:
  HINSTANCE instance_;
  bool mainFormOnTaskBar_ = false;
  std::u16string title_;
  // Declared before the window so that COM outlives the window's dialogs.
  UniqueComApartment apartment_;
  std::unique_ptr<MainWindow> mainForm_;
};

}  // namespace tandrel::win32
