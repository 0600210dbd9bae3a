// The main window's behaviour: its creation handler, the three browse handlers and the
// "Generer" handler, working on the window only through FormView.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings/ini_file.h"
#include "ui/form_view.h"
#include "ui/preview_form.h"

namespace tandrel {

class TTandrelForm {
 public:
  // executablePath is the running program's full path; the settings file and the "Data"
  // folder are found beside it.
  TTandrelForm(FormView& view, std::u16string executablePath);

  // Creates the settings object for the settings file of the executable (beside it; on Linux
  // the user's configuration folder when the program's folder may not be written) and fills
  // the three fields from its section "Program" (an empty text for a missing key).
  void FormCreate();

  // Browse handlers: the dialog opens in the "Data" folder beside the executable; a
  // confirmed path replaces the field's text, a cancelled dialog leaves it alone.
  void MalButtonClick();
  void XmlButtonClick();
  void PrinterButtonClick();

  // The generation run with the three field texts as they stand now. Then, whatever its
  // outcome, the preview follows it (SetAfterRun).
  void GenererBtnClick();

  // The preview of the three field texts as they stand now: filled into memory with the
  // settings file's options and values; nothing is stored, written or printed.
  void UpdatePreview(PreviewForm& preview) const;
  // What runs after every "Generer": the open preview window updates itself.
  void SetAfterRun(std::function<void()> afterRun) { afterRun_ = std::move(afterRun); }

  // The folder the browse dialogs open in: the executable's folder followed by "Data".
  std::u16string DataFolder() const;

 private:
  TIniFile& Settings() const;
  GenerationPaths FieldPaths() const;

  FormView& view_;
  std::u16string executablePath_;
  // The settings object, created by FormCreate and kept for the life of the window.
  std::unique_ptr<TIniFile> Ini;
  std::function<void()> afterRun_;
};

}  // namespace tandrel
