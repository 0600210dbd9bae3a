// The application object of the Linux window: it creates the program's one window, runs the
// event loop until that window is closed and shows every failure of a handler in the error
// box. Qt's own dialogs speak Norwegian when the user's language is Norwegian Bokmål. The
// entry routine creates Qt's own application object first.
#pragma once

#include <QTranslator>
#include <memory>
#include <string>

#include "ui/qt/main_window.h"

namespace tandrel::qt {

class TApplication {
 public:
  // executablePath: the running program, beside which the settings file and "Data" are
  // found. Installs the Norwegian texts of Qt's dialogs when the locale asks for them.
  explicit TApplication(std::u16string executablePath);

  // The caption of the error box and of the message dialog.
  void SetTitle(std::u16string title) { title_ = std::move(title); }

  // Builds the main window, invisible, and runs its creation handler. A failure of the
  // handler is shown in the error box and start-up goes on.
  void CreateForm();
  // Shows the main window and handles events until it is closed. Gives the exit code.
  int Run();

  MainWindow* MainForm() const noexcept { return mainForm_.get(); }

 private:
  std::u16string executablePath_;
  std::u16string title_;
  // Installed for as long as the window may show a dialog: it goes after the window.
  std::unique_ptr<QTranslator> dialogTexts_;
  std::unique_ptr<MainWindow> mainForm_;
};

}  // namespace tandrel::qt
