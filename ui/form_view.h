// What the main window's handlers need of the window: the three path fields, the two file
// dialogs, the busy state (the wait pointer) and the message dialog. Each toolkit's window
// implements it; the tests implement it with a fake.
#pragma once

#include <optional>
#include <string>

namespace tandrel {

// The three path fields of the window.
enum class PathField { Mal, Xml, Printer };

// What a run of "Generer" shows the user: the pointer while it works and its closing message.
class RunFeedback {
 public:
  virtual ~RunFeedback() = default;
  // While busy, the wait pointer shows over all the program's windows; after, each window
  // shows its own pointer again. Setting the same state twice changes nothing.
  virtual void SetBusy(bool busy) = 0;
  // Shows the message (captioned with the application's title, no icon, one "OK") and
  // returns when the user has closed it.
  virtual void ShowMessage(const std::u16string& text) = 0;
};

class FormView : public RunFeedback {
 public:
  virtual std::u16string FieldText(PathField field) const = 0;
  // Replaces the whole text of the field.
  virtual void SetFieldText(PathField field, const std::u16string& text) = 0;

  // Shows the open-file dialog (shared by Mal and Xml) or the save-file dialog (Printer),
  // opening in initialDir when that folder exists. Nothing is checked: the file need not
  // exist, an existing file is taken without a question and no extension is added. Gives the
  // full path the user confirmed, or nothing when the user cancelled or the dialog could not
  // be shown. Each dialog proposes the last name confirmed in it.
  virtual std::optional<std::u16string> ExecuteOpenDialog(const std::u16string& initialDir) = 0;
  virtual std::optional<std::u16string> ExecuteSaveDialog(const std::u16string& initialDir) = 0;
};

}  // namespace tandrel
