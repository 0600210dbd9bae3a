// The Linux main window "Lage printerfil" in Qt Widgets: the controls of the 96-dpi design
// (ui/window_design.h) at their places (Qt scales them by the screen's device pixel ratio),
// and their events turned into calls of the handlers of TTandrelForm, each under the error
// display.
#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/form_view.h"
#include "ui/handler_guard.h"
#include "ui/qt/preview_window.h"
#include "ui/tandrel_form.h"
#include "ui/window_design.h"

namespace tandrel::qt {

class MainWindow final : public QWidget, public FormView {
 public:
  // executablePath: the running program, beside which the settings file and "Data" are
  // found. title: the caption of the message and error boxes.
  MainWindow(std::u16string executablePath, QString title);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  TTandrelForm& Form() noexcept { return form_; }

  // Shows the window centred on the primary screen, the first field focused with its whole
  // text selected.
  void ShowCentred();

  // Opens the preview window "Forhåndsvisning" (or brings it to the front) with the label of
  // the three fields as they stand now.
  void OpenPreview();
  // The preview window, once it has been opened.
  PreviewWindow* Preview() const noexcept { return preview_.get(); }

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
  // The window's context menu, outside the fields: "Forhåndsvisning".
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Builds the control of the design, with the window or the bottom panel as its parent.
  QWidget& CreateControl(const ControlDesign& design, QWidget& parent);
  // Hands the control's clicks to its handler.
  void Connect(const ControlDesign& design, QWidget& control);
  QLineEdit& Field(PathField field) const noexcept;
  // Shows the dialog in initialDir; fileName is the last name confirmed in it.
  std::optional<std::u16string> Execute(QFileDialog& dialog, QString& fileName,
                                        const std::u16string& initialDir);

  QString title_;
  // The controls in the design's order of creation, parents before their children; they go
  // in the opposite order.
  std::vector<std::unique_ptr<QWidget>> controls_;
  // The controls the handlers and keys work on, owned by controls_.
  std::array<QLineEdit*, 3> fields_{};
  QPushButton* generateButton_ = nullptr;
  QFileDialog openDialog_;
  QFileDialog saveDialog_;
  QString openFileName_;
  QString saveFileName_;
  bool waitPointer_ = false;
  TTandrelForm form_;
  // F5 opens the preview.
  QShortcut previewKey_;
  // Goes first, while the form it reads from is still there.
  std::unique_ptr<PreviewWindow> preview_;
};

}  // namespace tandrel::qt
