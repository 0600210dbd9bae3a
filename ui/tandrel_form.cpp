/*
 * Carries the three paths between the window's fields, the browse dialogs, the settings file and a
 * generation or preview run. FormCreate opens the settings file and fills the fields from it;
 * after that each run reads the field texts afresh, whether typed, browsed or stored. FormCreate
 * has to come first, since running and previewing both go through Settings, which throws without
 * it.
 */
#include "ui/tandrel_form.h"

#include <utility>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "settings/settings_location.h"
#include "ui/window_run.h"

namespace tandrel {

TTandrelForm::TTandrelForm(FormView& view, std::u16string executablePath)
    : view_(view), executablePath_(std::move(executablePath)) {}

void TTandrelForm::FormCreate() {
  const std::u16string settingsFile = SettingsFileLocation(SettingsFilePath(executablePath_));
  CreateSettingsFolder(settingsFile);
  Ini = std::make_unique<TIniFile>(settingsFile);
  const GenerationPaths stored = ReadStoredPaths(*Ini);
  view_.SetFieldText(PathField::Mal, stored.Mal);
  view_.SetFieldText(PathField::Xml, stored.Xml);
  view_.SetFieldText(PathField::Printer, stored.Printer);
}

std::u16string TTandrelForm::DataFolder() const {
  // No separator is added here, so ExtractFilePath has to leave one at the end.
  return ExtractFilePath(executablePath_) + u"Data";
}

void TTandrelForm::MalButtonClick() {
  if (auto fileName = view_.ExecuteOpenDialog(DataFolder())) {
    view_.SetFieldText(PathField::Mal, *fileName);
  }
}

void TTandrelForm::XmlButtonClick() {
  if (auto fileName = view_.ExecuteOpenDialog(DataFolder())) {
    view_.SetFieldText(PathField::Xml, *fileName);
  }
}

void TTandrelForm::PrinterButtonClick() {
  if (auto fileName = view_.ExecuteSaveDialog(DataFolder())) {
    view_.SetFieldText(PathField::Printer, *fileName);
  }
}

GenerationPaths TTandrelForm::FieldPaths() const {
  return {view_.FieldText(PathField::Mal), view_.FieldText(PathField::Xml),
          view_.FieldText(PathField::Printer)};
}

void TTandrelForm::GenererBtnClick() {
  try {
    GenerationRun(FieldPaths(), Settings(), view_);
  } catch (...) {
    // The callback runs before the rethrow, because the failure leaves this handler there.
    if (afterRun_) {
      afterRun_();
    }
    throw;
  }
  // Kept outside the try, so that a callback that throws is not caught above and run a second
  // time.
  if (afterRun_) {
    afterRun_();
  }
}

void TTandrelForm::UpdatePreview(PreviewForm& preview) const {
  preview.Update(FieldPaths(), Settings());
}

TIniFile& TTandrelForm::Settings() const {
  // FormCreate runs before any other handler; without it there is no settings file to use.
  if (!Ini) {
    throw Exception(u"The settings file has not been opened");
  }
  return *Ini;
}

}  // namespace tandrel
