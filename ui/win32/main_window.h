// The native main window "Lage printerfil": it builds the controls, lays them out for the
// monitor's density and turns their events into calls of the handlers of TTandrelForm.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "ui/form_view.h"
#include "ui/tandrel_form.h"
#include "ui/win32/controls.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/preview_window.h"
#include "ui/win32/win32_support.h"
#include "ui/win32/window.h"
#include "ui/window_design.h"

namespace tandrel::win32 {

class TApplication;

class MainWindow final : public Window, public FormView {
 public:
  // Builds the window and all its controls, invisible. appWindow gives it the taskbar
  // button explicitly.
  MainWindow(TApplication& application, HINSTANCE instance, bool appWindow);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  TTandrelForm& Form() noexcept { return form_; }

  // Shows the window for the first time in the show state of the start request: maximised,
  // minimised without activation, or else normal and centred on the screen.
  void Show(int showState);

  // The dialog keys (Tab, Shift+Tab, Enter, Escape) for the window, F5 for the preview, and
  // the keys of the preview window; true when the message has been handled and must not be
  // dispatched again.
  bool TranslateDialogKey(MSG& message);

  // Opens the preview window "Forhåndsvisning" (or brings it to the front) with the label of
  // the three fields as they stand now.
  void OpenPreview();

  // FormView
  std::u16string FieldText(PathField field) const override;
  void SetFieldText(PathField field, const std::u16string& text) override;
  std::optional<std::u16string> ExecuteOpenDialog(const std::u16string& initialDir) override;
  std::optional<std::u16string> ExecuteSaveDialog(const std::u16string& initialDir) override;
  void SetCursor(TCursor cursor) override;
  void ShowMessage(const std::u16string& text) override;

 private:
  // Every message is handled under the error display: no failure leaves the window procedure.
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WORD id, WORD code);
  // Makes the button with this id the one that Enter presses, and shows it with the default
  // frame.
  void ShowDefaultButton(int id);

  void CreateControls();
  // The object of a control of our own kinds, or nullptr for a standard control.
  Window* OwnControl(const ControlDesign& design) noexcept;
  // Font, pictures and the place of every control for the density dpi.
  void ApplyDpi(UINT dpi);
  // The panel along the bottom edge, as wide as the client area.
  void PlaceBottomPanel();
  HWND Control(const ControlDesign& design) const noexcept;
  // The one control of that role; not for the roles that serve a field.
  HWND Control(ControlRole role) const noexcept;
  HWND Field(PathField field) const noexcept;
  // The outer size of the window for the client area of the design at dpi.
  SIZE WindowSizeFor(UINT dpi) const;

  TApplication& application_;
  HINSTANCE instance_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  UniqueIcon largeIcon_;
  UniqueIcon smallIcon_;
  RegisteredClass windowClass_;
  ControlClasses controlClasses_;
  Panel bottomPanel_;
  // One for each path field, in the order of PathField.
  std::array<SpeedButton, 3> browseButtons_;
  UniqueFont font_;
  // The button pictures at the window's density, by ControlPicture (None stays empty).
  using Pictures = std::array<UniqueImageList, 4>;
  Pictures pictures_;
  FileDialog openDialog_{FileDialogKind::Open};
  FileDialog saveDialog_{FileDialogKind::Save};
  TTandrelForm form_;
  // The button that Enter presses (a control id): the focused button, else "Generer".
  int defaultButton_ = IDOK;
  // The control that gets the focus when the window is activated again.
  HWND focusOnActivate_ = nullptr;
  // Once opened; it goes with the main window, whose window it belongs to.
  std::unique_ptr<PreviewWindow> preview_;
};

}  // namespace tandrel::win32
