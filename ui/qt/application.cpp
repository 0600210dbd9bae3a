#include "ui/qt/application.h"

#include <QApplication>
#include <utility>

#include "ui/qt/dialog_texts.h"

namespace tandrel::qt {

TApplication::TApplication(std::u16string executablePath)
    : executablePath_(std::move(executablePath)), dialogTexts_(InstallDialogTexts()) {}

void TApplication::CreateForm() {
  mainForm_ = std::make_unique<MainWindow>(
      executablePath_, QString::fromUtf16(title_.data(), static_cast<qsizetype>(title_.size())));
  mainForm_->Guard([this] { mainForm_->Form().FormCreate(); });
}

int TApplication::Run() {
  if (!mainForm_) {
    return 0;
  }
  // Closing the main window, its last window, ends the loop: an ordinary end.
  QApplication::setQuitOnLastWindowClosed(true);
  mainForm_->ShowCentred();
  return QApplication::exec();
}

}  // namespace tandrel::qt
