// The Linux main window "Lage printerfil" in Qt Widgets: the controls of the 96-dpi design at
// their places (Qt scales them by the screen's device pixel ratio), and their events turned
// into calls of the handlers of TTandrelForm, each under the error display.
#pragma once

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <string>

#include "ui/form_view.h"
#include "ui/handler_guard.h"
#include "ui/tandrel_form.h"

namespace tandrel::qt {

class MainWindow final : public QWidget, public FormView {
 public:
  // executablePath: the running program, beside which the settings file and "Data" are
  // found. title: the caption of the message and error boxes.
  MainWindow(std::u16string executablePath, QString title);

  TTandrelForm& Form() noexcept { return form_; }

  // Shows the window centred on the primary screen, the first field focused with its whole
  // text selected.
  void ShowCentred();

  // The error box: the text, the title as caption, the error icon and one "OK", modal over
  // the active window of the program.
  void ShowError(const std::u16string& text);

  // Runs a handler; a failure that leaves it is shown in the error box.
  template <typename Handler>
  void Guard(Handler&& handler) noexcept {
    CallGuarded(std::forward<Handler>(handler),
                [this](const std::u16string& text) { ShowError(text); });
  }

  // FormView
  std::u16string FieldText(PathField field) const override;
  void SetFieldText(PathField field, const std::u16string& text) override;
  std::optional<std::u16string> ExecuteOpenDialog(const std::u16string& initialDir) override;
  std::optional<std::u16string> ExecuteSaveDialog(const std::u16string& initialDir) override;
  void SetCursor(TCursor cursor) override;
  void ShowMessage(const std::u16string& text) override;

 protected:
  // Enter with neither Shift, Ctrl nor Alt in a field presses "Generer".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit& Field(PathField field) noexcept;
  const QLineEdit& Field(PathField field) const noexcept;
  // Shows the dialog in initialDir; fileName is the last name confirmed in it.
  std::optional<std::u16string> Execute(QFileDialog& dialog, QString& fileName,
                                        const std::u16string& initialDir);

  QString title_;
  // The controls in the design's order of creation; the window is their parent.
  QLabel label1_;
  QLabel label2_;
  QLabel label3_;
  QToolButton malButton_;
  QToolButton xmlButton_;
  QToolButton printerButton_;
  QLineEdit mal_;
  QLineEdit xml_;
  QLineEdit printer_;
  QFrame bottomPanel_;
  QPushButton generer_;
  QPushButton avslutt_;
  QFileDialog openDialog_;
  QFileDialog saveDialog_;
  QString openFileName_;
  QString saveFileName_;
  bool waitPointer_ = false;
  TTandrelForm form_;
};

}  // namespace tandrel::qt
