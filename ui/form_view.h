// What the main window's handlers need of the window: the three path fields, the two file
// dialogs, the mouse pointer and the message dialog. The native window implements it; the
// tests implement it with a fake.
#pragma once

#include <optional>
#include <string>

#include "generation/generation_run.h"

namespace tandrel {

// The three path fields of the window.
enum class PathField { Mal, Xml, Printer };

// The pointer and the message dialog come from RunFeedback, through which a generation run
// shows them.
class FormView : public RunFeedback {
 public:
  virtual std::u16string FieldText(PathField field) const = 0;
  // Replaces the whole text of the field.
  virtual void SetFieldText(PathField field, const std::u16string& text) = 0;

  // Shows the open-file dialog (shared by Mal and Xml) or the save-file dialog (Printer),
  // opening in initialDir. Gives the full path the user confirmed, or nothing when the user
  // cancelled or the dialog could not be shown. Each dialog proposes the last name
  // confirmed in it.
  virtual std::optional<std::u16string> ExecuteOpenDialog(const std::u16string& initialDir) = 0;
  virtual std::optional<std::u16string> ExecuteSaveDialog(const std::u16string& initialDir) = 0;
};

}  // namespace tandrel
