/*
 * Asks the user for one file path, with the common item dialog where it can be created and the
 * classic dialog otherwise. Execute tries the first and falls back to the second, and both propose
 * the remembered file name. Only a confirmed path replaces that name, so a cancelled dialog
 * proposes the same one next time.
 */
#include "ui/win32/file_dialog.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "ui/win32/win32_support.h"

namespace tandrel::win32 {

namespace {

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // A missing path and an ordinary file of that name both give false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<std::wstring> FileDialog::Execute(HWND owner, const std::wstring& initialDir) {
  std::optional<std::wstring> result;
  // False means only that the dialog could not be created. A cancel gives true with an empty
  // result, so the user is not shown a second dialog after closing the first.
  if (!ExecuteItemDialog(owner, initialDir, result)) {
    result = ExecuteClassicDialog(owner, initialDir);
  }
  if (result) {
    fileName_ = *result;
  }
  return result;
}

bool FileDialog::ExecuteItemDialog(HWND owner, const std::wstring& initialDir,
                                   std::optional<std::wstring>& result) {
  result.reset();
  ComPtr<IFileDialog> dialog;
  const HRESULT created =
      kind_ == FileDialogKind::Open
          ? ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                               reinterpret_cast<void**>(dialog.put()))
          : ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                               reinterpret_cast<void**>(dialog.put()));
  if (FAILED(created) || !dialog) {
    return false;
  }

  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) {
    options = 0;
  }
  // No checks of any kind, no question before taking an existing file, no test file created
  // and the current folder left to the dialog.
  options &= ~static_cast<FILEOPENDIALOGOPTIONS>(
      FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_OVERWRITEPROMPT | FOS_CREATEPROMPT |
      FOS_NOREADONLYRETURN | FOS_NOCHANGEDIR | FOS_STRICTFILETYPES);
  // Limiting the choice to file system items matters for the end of this method, which asks the
  // chosen item for its file system path.
  options |= FOS_FORCEFILESYSTEM | FOS_NOTESTFILECREATE;
  dialog->SetOptions(options);

  // When the folder is missing, none is set and the dialog picks its own starting place.
  if (FolderExists(initialDir)) {
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(initialDir.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(folder.put())))) {
      dialog->SetFolder(folder.get());
    }
  }
  if (!fileName_.empty()) {
    dialog->SetFileName(fileName_.c_str());
  }

  // Cancelled, or not shown at all: both leave the field alone.
  ComPtr<IShellItem> item;
  // The order counts: there is a result to fetch only after Show has succeeded.
  if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(item.put())) || !item) {
    return true;
  }
  CoTaskMemString path;
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) && path) {
    result = std::wstring(path.get());
  }
  return true;
}

std::optional<std::wstring> FileDialog::ExecuteClassicDialog(HWND owner,
                                                             const std::wstring& initialDir) {
  // Room for the longest path the classic dialog can return.
  std::vector<wchar_t> buffer(32768, L'\0');
  // The buffer is both the proposed name and the place for the answer. At most 32767 characters
  // are copied into its 32768 zeros, so a terminating zero is left even after the longest name.
  fileName_.copy(buffer.data(), buffer.size() - 1);

  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = owner;
  request.lpstrFile = buffer.data();
  request.nMaxFile = static_cast<DWORD>(buffer.size());
  request.lpstrInitialDir = initialDir.c_str();
  // The flags for existing files, existing paths and the overwrite question are left out, to match
  // the options cleared in the item dialog.
  request.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (kind_ == FileDialogKind::Save) {
    request.Flags |= OFN_NOTESTFILECREATE;
  }
  const BOOL confirmed =
      kind_ == FileDialogKind::Open ? ::GetOpenFileNameW(&request) : ::GetSaveFileNameW(&request);
  if (!confirmed) {
    return std::nullopt;
  }
  // Built up to the first zero, so the unused rest of the buffer does not become part of the path.
  return std::wstring(buffer.data());
}

}  // namespace tandrel::win32
