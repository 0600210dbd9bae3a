// The open-file and save-file dialogs of the window. Each object keeps the last file name
// confirmed in it and proposes it the next time it is shown.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tandrel::win32 {

enum class FileDialogKind { Open, Save };

class FileDialog {
 public:
  explicit FileDialog(FileDialogKind kind) : kind_(kind) {}

  // Shows the dialog modally over owner, opening in initialDir when that folder exists.
  // Nothing is checked: the file and its folder need not exist, an existing file is taken
  // without a question, no extension is added and no file is created. Gives the confirmed
  // full path, or nothing when the user cancelled or the dialog could not be shown.
  std::optional<std::wstring> Execute(HWND owner, const std::wstring& initialDir);

  const std::wstring& FileName() const noexcept { return fileName_; }

 private:
  // The common item dialog. False when it cannot be created on this system; otherwise the
  // confirmed path, or nothing, is in result.
  bool ExecuteItemDialog(HWND owner, const std::wstring& initialDir,
                         std::optional<std::wstring>& result);
  // The classic dialog, for systems without the item dialog.
  std::optional<std::wstring> ExecuteClassicDialog(HWND owner, const std::wstring& initialDir);

  FileDialogKind kind_;
  std::wstring fileName_;
};

}  // namespace tandrel::win32
