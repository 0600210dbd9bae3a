// Drives Tandrel.exe from outside, as a user would: starts it, finds its windows and
// controls, types into fields, presses keys and buttons, and reads what the windows show.
// Every wait is bounded, so a program that hangs fails the test instead of blocking it.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_resource.h"

namespace tandrel::e2e {

inline constexpr std::chrono::milliseconds kWait{20000};

inline void CloseKernelHandle(HANDLE handle) noexcept {
  CloseHandle(handle);
}

// Owns a kernel handle and closes it.
using UniqueHandle = UniqueResource<HANDLE, CloseKernelHandle>;

// A started copy of the program. The destructor ends it if it is still running, so a
// failed test leaves no process behind.
class TandrelProcess {
 public:
  // Starts the executable in its own folder with the given show state in its start-up
  // information (SW_SHOWNORMAL, SW_SHOWMAXIMIZED, ...). Throws std::runtime_error when the
  // process cannot be created.
  explicit TandrelProcess(const std::filesystem::path& exe, WORD showWindow = SW_SHOWNORMAL);
  ~TandrelProcess();
  TandrelProcess(const TandrelProcess&) = delete;
  TandrelProcess& operator=(const TandrelProcess&) = delete;

  DWORD Id() const { return id_; }
  // Waits for the process to end and gives its exit code; nothing when it is still running
  // after the timeout.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = kWait) const;

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
};

// The visible top-level window of the process that bears the caption; nullptr when none
// appeared within the timeout. `except` is skipped, to find a second window of a caption.
HWND WaitForWindow(DWORD processId, const std::wstring& caption,
                   std::chrono::milliseconds timeout = kWait, HWND except = nullptr);
// True when the window was destroyed or hidden within the timeout.
bool WaitUntilGone(HWND window, std::chrono::milliseconds timeout = kWait);
// Polls the condition until it holds or the timeout passes; gives its last value.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = kWait);

std::wstring ClassName(HWND window);
// The window's text as the window itself reports it (WM_GETTEXT).
std::wstring Text(HWND window);
// Replaces the whole text (WM_SETTEXT), as typing over a selected text would.
void SetText(HWND window, const std::wstring& text);
// The window's rectangle in the client coordinates of `reference`.
RECT RectIn(HWND window, HWND reference);

// All child windows at every depth, in the order the system enumerates them.
std::vector<HWND> Descendants(HWND parent);
// The visible descendants of a class (compared without regard to case).
std::vector<HWND> VisibleOfClass(HWND parent, const std::wstring& className);
// The visible descendant of that class and text; nullptr when there is none.
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text);

// Posts a button click; returns at once, also when the click opens a modal dialog.
void Click(HWND button);
// Posts a left mouse click (button down and up) at the middle of the control, as the mouse
// would send it; returns at once.
void ClickWithMouse(HWND control);
// Posts a key press (down and up) to the window, as the keyboard would send it.
void PressKey(HWND window, WORD virtualKey);
// Posts Alt+F4 to the window, as the keyboard sends it: a system key with Alt held.
void PressAltF4(HWND window);
// The window that has the keyboard focus in the thread of `window`; nullptr when none.
HWND FocusIn(HWND window);
// Sets the selection of an edit control (EM_SETSEL).
void SetSelection(HWND edit, DWORD first, DWORD end);
// The selection of an edit control: first selected character and the one after the last
// (texts of fewer than 65536 characters).
std::pair<DWORD, DWORD> Selection(HWND edit);
// A visible dialog window (class #32770) of the process owned by `owner`; nullptr when none
// appeared within the timeout.
HWND WaitForDialogOwnedBy(DWORD processId, HWND owner, std::chrono::milliseconds timeout = kWait);

// What a dialog (message box or task dialog) shows.
struct DialogContent {
  std::wstring caption;
  std::vector<std::wstring> texts;    // visible static texts, in enumeration order
  std::vector<std::wstring> buttons;  // captions of the visible push buttons
  std::vector<HWND> icons;            // visible picture controls that hold an icon
};
DialogContent ReadDialog(HWND dialog);

// The system icons a message box can show.
enum class SystemIcon { Error, Warning, Information, Question };
std::ostream& operator<<(std::ostream& out, SystemIcon icon);
// Which system icon the picture control shows, judged by comparing the pixels on the
// screen with the system's icons drawn on the same background; nothing when it looks like
// none of them.
std::optional<SystemIcon> IconShownBy(HWND picture);

// A Linux path given by the build names the file through Wine's drive Z:.
std::filesystem::path FromBuildPath(const std::string& path);

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    Sleep(20);
  }
}

}  // namespace tandrel::e2e
