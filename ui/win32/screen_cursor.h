// The mouse pointer over all the program's windows (what the VCL calls Screen.Cursor).
#pragma once

#include <windows.h>

#include "ui/form_view.h"

namespace tandrel::win32 {

// crHourGlass shows the wait pointer at once and keeps it over every window of the program;
// crDefault lets each window show its own pointer again, starting with the one under it.
void SetScreenCursor(TCursor cursor) noexcept;

// For WM_SETCURSOR of the program's windows: while the wait pointer is in force, shows it
// and returns true (the message is handled); otherwise returns false.
bool ApplyScreenCursor() noexcept;

}  // namespace tandrel::win32
