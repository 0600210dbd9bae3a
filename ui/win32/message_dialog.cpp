#include "ui/win32/message_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "ui/win32/win32_support.h"

namespace tandrel::win32 {

namespace {

// Moves the dialog to the middle of the work area of the monitor nearest to owner.
void CentreInWorkArea(HWND dialog, HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!::GetMonitorInfoW(
          ::MonitorFromWindow(owner != nullptr ? owner : dialog, MONITOR_DEFAULTTONEAREST),
          &monitor)) {
    return;
  }
  RECT bounds{};
  ::GetWindowRect(dialog, &bounds);
  const RECT& work = monitor.rcWork;
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  ::SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Esc, Alt+F4 and the close box reach a dialog as IDCANCEL. Some task dialog
// implementations drop it when the dialog has no Cancel button; the dialog's one answer is
// OK, so IDCANCEL presses that.
LRESULT CALLBACK CancelPressesOk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    ::SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(dialog, CancelPressesOk, id);
  }
  return ::DefSubclassProc(dialog, message, wParam, lParam);
}

HRESULT CALLBACK TaskDialogEvents(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR owner) {
  if (notification == TDN_CREATED) {
    ::SetWindowSubclass(dialog, CancelPressesOk, 1, 0);
    CentreInWorkArea(dialog, reinterpret_cast<HWND>(owner));
  }
  return S_OK;
}

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect of the loaded common controls, or nothing before their version 6.
TaskDialogIndirectFunction FindTaskDialogIndirect() {
  HMODULE commonControls = ::GetModuleHandleW(L"comctl32.dll");
  if (commonControls == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(::GetProcAddress(commonControls, "TaskDialogIndirect")));
}

bool ShowTaskDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
  const TaskDialogIndirectFunction taskDialogIndirect = FindTaskDialogIndirect();
  if (taskDialogIndirect == nullptr) {
    return false;
  }
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = owner;
  config.hInstance = ::GetModuleHandleW(nullptr);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = caption.c_str();
  config.pszContent = text.c_str();
  config.pfCallback = TaskDialogEvents;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(owner);
  return SUCCEEDED(taskDialogIndirect(&config, nullptr, nullptr, nullptr));
}

// --- The dialog of our own ------------------------------------------------------------

constexpr WORD kTextId = 100;

// An in-memory dialog template: the caption, a text and an "OK" button. The sizes are
// worked out when the dialog is shown, from the text's extent in the dialog's font.
class DialogTemplate {
 public:
  explicit DialogTemplate(const std::wstring& caption) {
    AddDword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    AddDword(0);  // extended style
    AddWord(2);   // controls
    AddWord(0);   // x, y, cx, cy: set in WM_INITDIALOG
    AddWord(0);
    AddWord(100);
    AddWord(40);
    AddWord(0);  // no menu
    AddWord(0);  // standard dialog class
    AddText(caption);
    AddWord(8);  // font size in points
    AddText(L"MS Shell Dlg");
    AddControl(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kTextId, 0x0082, L"");
    AddControl(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 0x0080, L"OK");
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void AddWord(WORD value) { words_.push_back(value); }
  void AddDword(DWORD value) {
    AddWord(LOWORD(value));
    AddWord(HIWORD(value));
  }
  void AddText(const std::wstring& text) {
    for (wchar_t c : text) {
      AddWord(static_cast<WORD>(c));
    }
    AddWord(0);
  }
  void AlignToDword() {
    if (words_.size() % 2 != 0) {
      AddWord(0);
    }
  }
  void AddControl(DWORD style, WORD id, WORD predefinedClass, const std::wstring& text) {
    AlignToDword();
    AddDword(style);
    AddDword(0);  // extended style
    for (int i = 0; i < 4; ++i) {
      AddWord(0);  // placed in WM_INITDIALOG
    }
    AddWord(id);
    AddWord(0xFFFF);
    AddWord(predefinedClass);
    AddText(text);
    AddWord(0);  // no creation data
  }

  // Words keep the template's required two-byte alignment; the vector's storage is aligned
  // for DWORD as well.
  std::vector<WORD> words_;
};

void LayOutOwnDialog(HWND dialog, const std::wstring& text) {
  HWND label = ::GetDlgItem(dialog, kTextId);
  HWND ok = ::GetDlgItem(dialog, IDOK);
  ::SetWindowTextW(label, text.c_str());

  RECT unit{0, 0, 4, 8};  // one dialog unit each way, times 4 and 8
  ::MapDialogRect(dialog, &unit);
  const int margin = unit.right * 7 / 4;  // 7 dialog units

  RECT extent{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  {
    const UniqueWindowDc dc = GetClientDc(dialog);
    const UniqueDcSelection font =
        SelectIntoDc(dc->dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    ::DrawTextW(dc->dc, text.c_str(), static_cast<int>(text.size()), &extent,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  }
  const int buttonWidth = unit.right * 50 / 4;
  const int buttonHeight = unit.bottom * 14 / 8;
  const int clientWidth = std::max<int>(extent.right + 2 * margin, buttonWidth + 2 * margin);
  const int clientHeight = margin + extent.bottom + margin + buttonHeight + margin;

  ::SetWindowPos(label, nullptr, margin, margin, extent.right, extent.bottom, SWP_NOZORDER);
  ::SetWindowPos(ok, nullptr, (clientWidth - buttonWidth) / 2, clientHeight - margin - buttonHeight,
                 buttonWidth, buttonHeight, SWP_NOZORDER);
  RECT frame{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  ::SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

struct OwnDialogData {
  HWND owner;
  const std::wstring* text;
};

INT_PTR CALLBACK OwnDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* data = reinterpret_cast<const OwnDialogData*>(lParam);
      LayOutOwnDialog(dialog, *data->text);
      CentreInWorkArea(dialog, data->owner);
      return TRUE;  // focus to the OK button
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

void ShowOwnDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
  const DialogTemplate dialogTemplate(caption);
  OwnDialogData data{owner, &text};
  ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialogTemplate.get(), owner, OwnDialogProc,
                            reinterpret_cast<LPARAM>(&data));
}

}  // namespace

void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
  if (!ShowTaskDialog(owner, caption, text)) {
    ShowOwnDialog(owner, caption, text);
  }
}

}  // namespace tandrel::win32
