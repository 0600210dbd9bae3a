// The message dialog: a text, one "OK" button and the application's title as caption.
#pragma once

#include <windows.h>

#include <string>

namespace tandrel::win32 {

// Shows the text modally over owner and returns when the user has closed the dialog (OK,
// Enter, Esc, Alt+F4 or the close box). The dialog has no icon and is centred in the work
// area of the monitor that shows owner. A task dialog where the system has them, otherwise
// a dialog of our own with the same content.
void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text);

}  // namespace tandrel::win32
