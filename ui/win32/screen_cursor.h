// The wait pointer over all the program's windows while it is busy.
#pragma once

#include <windows.h>

namespace tandrel::win32 {

// Shown: the wait pointer at once, kept over every window of the program. Not shown: each
// window shows its own pointer again, starting with the one under it.
void ShowWaitPointer(bool shown) noexcept;

// For WM_SETCURSOR of the program's windows: while the wait pointer is in force, shows it
// and returns true (the message is handled); otherwise returns false.
bool ApplyScreenCursor() noexcept;

}  // namespace tandrel::win32
