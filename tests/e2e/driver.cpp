/*
 * Works the windows of another process through plain Win32 calls. A TandrelProcess supplies the
 * process id, the window searches turn that id into an HWND, and the other helpers take that
 * handle or those of its descendants. Reading and setting text or a selection goes through
 * SendMessageTimeoutW, which needs an answer; clicks and keys are posted, so their effect must be
 * awaited afterwards with WaitFor. Icons are recognised from screen pixels, using the two GDI
 * wrappers in the unnamed namespace. No state is kept between calls apart from the process object.
 */
#include "e2e/driver.h"

#include <cmath>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tandrel::e2e {

namespace {

// Limit for one sent message, separate from the polling timeouts: a condition that calls Text can
// overrun its WaitFor timeout by the time such a send takes.
constexpr UINT kSendTimeoutMs = 5000;

// Compares one UTF-16 unit at a time, so the early size check also keeps b[i] in range.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) {
      return false;
    }
  }
  return true;
}

// A memory device context with a 32-bit top-down DIB section selected into it.
class PixelBuffer {
 public:
  PixelBuffer(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, which lets At compute an offset directly from y.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Free is called by hand because a destructor does not run for an object whose constructor
    // throws; it copes with whichever handle is still null.
    if (dc_ == nullptr || bitmap_ == nullptr) {
      Free();
      throw std::runtime_error("cannot create a pixel buffer");
    }
    // The bitmap owns this memory, so the pointer is valid only until Free deletes the bitmap.
    bits_ = static_cast<const std::uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~PixelBuffer() { Free(); }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  HDC Dc() const { return dc_; }
  // GDI may batch drawing calls, so the flush makes the memory current before it is read. At 32
  // bits a pixel the rows have no padding: with width 4, At(1, 2) reads element 2 * 4 + 1 = 9. The
  // coordinates are not checked.
  std::uint32_t At(int x, int y) const {
    GdiFlush();
    return bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  // The order matters: a bitmap cannot be deleted while it is selected into a device context, so
  // the old one goes back in first.
  void Free() {
    if (old_ != nullptr) {
      SelectObject(dc_, old_);
    }
    if (bitmap_ != nullptr) {
      DeleteObject(bitmap_);
    }
    if (dc_ != nullptr) {
      DeleteDC(dc_);
    }
  }

  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const std::uint32_t* bits_ = nullptr;
};

// The screen DC, released on scope exit.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) {
      ReleaseDC(nullptr, dc_);
    }
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// Mean difference per colour channel of two buffers of one size, from 0 to 255.
double MeanDifference(const PixelBuffer& a, const PixelBuffer& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const std::uint32_t p = a.At(x, y);
      const std::uint32_t q = b.At(x, y);
      // Shifts 0, 8 and 16 pick blue, green and red; the unused top byte is left out, as GDI does
      // not keep it consistent.
      for (int shift = 0; shift < 24; shift += 8) {
        sum +=
            std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
      }
    }
  }
  // One pixel that is pure red in one buffer and black in the other gives 255 / 3 = 85. Both
  // buffers must have the same size, since the loops follow a alone.
  return sum / (3.0 * a.Width() * a.Height());
}

}  // namespace

TandrelProcess::TandrelProcess(const std::filesystem::path& exe, WORD showWindow) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showWindow;
  PROCESS_INFORMATION info{};
  // The command line holds nothing but the quoted program name.
  std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
  const std::wstring folder = exe.parent_path().wstring();
  // CreateProcessW may write to its command line, hence the mutable string. The quotes keep a path
  // with spaces together as one argument.
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start Tandrel.exe, error " + std::to_string(GetLastError()));
  }
  process_ = UniqueHandle(info.hProcess);
  // The thread handle is not needed further; this local closes it at the end of the constructor.
  UniqueHandle thread(info.hThread);
  id_ = info.dwProcessId;
}

// A wait of 0 only asks whether the process still runs. TerminateProcess returns before the
// process has ended, so the second wait gives it up to five seconds to go and release its files,
// such as its own executable.
TandrelProcess::~TandrelProcess() {
  if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
  }
}

// A timeout of 0 polls without waiting. The result is also empty when the wait or the exit code
// query fails, not only on a timeout.
std::optional<DWORD> TandrelProcess::WaitForExit(std::chrono::milliseconds timeout) const {
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) {
    return std::nullopt;
  }
  return code;
}

// Polls EnumWindows. The callback captures nothing, so its input and result travel in Search
// through the LPARAM; returning FALSE ends the enumeration at the first match.
HWND WaitForWindow(DWORD processId, const std::wstring& caption, std::chrono::milliseconds timeout,
                   HWND except) {
  struct Search {
    DWORD processId;
    const std::wstring* caption;
    HWND except;
    HWND found;
  } search{processId, &caption, except, nullptr};
  WaitFor(
      [&] {
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
              auto* s = reinterpret_cast<Search*>(param);
              DWORD owner = 0;
              GetWindowThreadProcessId(window, &owner);
              if (owner != s->processId || window == s->except || !IsWindowVisible(window)) {
                return TRUE;
              }
              wchar_t text[256] = {};
              // For a window of another process this reads the stored caption without sending a
              // message, so a hung program cannot block the search. At most 255 characters are
              // read, so a longer caption never matches.
              GetWindowTextW(window, text, 256);
              if (*s->caption != text) {
                return TRUE;
              }
              s->found = window;
              return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

// A hidden window counts as gone although its handle still exists, which suits windows that are
// hidden rather than destroyed.
bool WaitUntilGone(HWND window, std::chrono::milliseconds timeout) {
  return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

// Gives an empty string when the call fails, for instance because the window was destroyed after
// it was enumerated.
std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Asks for the length, then for the text. For "abc" the length is 3, the buffer holds 4 with the
// terminator, and the resize to the 3 copied characters drops it again. A window that does not
// answer yields "<no answer>", so a comparison fails visibly instead of seeing an empty text.
std::wstring Text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &length)) {
    return L"<no answer>";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
    return L"<no answer>";
  }
  text.resize(copied);
  return text;
}

void SetText(HWND window, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

RECT RectIn(HWND window, HWND reference) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // The count of 2 maps the RECT as two corner points. With HWND_DESKTOP as reference the screen
  // coordinates stay as they are.
  MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM param) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> VisibleOfClass(HWND parent, const std::wstring& className) {
  std::vector<HWND> found;
  for (HWND window : Descendants(parent)) {
    if (IsWindowVisible(window) && SameTextIgnoringCase(ClassName(window), className)) {
      found.push_back(window);
    }
  }
  return found;
}

// The first match in enumeration order wins. Filtering by class first means that only candidates
// are sent a text request.
HWND FindControl(HWND parent, const std::wstring& className, const std::wstring& text) {
  for (HWND window : VisibleOfClass(parent, className)) {
    if (Text(window) == text) {
      return window;
    }
  }
  return nullptr;
}

// Posted, because a sent BM_CLICK would not return until the click's handler does, which with a
// modal dialog is after it closes.
void Click(HWND button) {
  PostMessageW(button, BM_CLICK, 0, 0);
}

void ClickWithMouse(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  // Mouse messages carry client coordinates: a client area of 23 by 22 gives the point (11, 11).
  const LPARAM middle =
      MAKELPARAM((client.right - client.left) / 2, (client.bottom - client.top) / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageW(control, WM_LBUTTONUP, 0, middle);
}

// The LPARAM mimics the keyboard's: repeat count 1 in the low word, scan code from bit 16, and for
// the release bits 30 and 31 (was down, going up). Tab, scan code 0x0F, gives 0x000F0001 and then
// 0xC00F0001.
void PressKey(HWND window, WORD virtualKey) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(window, WM_KEYDOWN, virtualKey, scan | 1);
  PostMessageW(window, WM_KEYUP, virtualKey, scan | 1 | (LPARAM{3} << 30));
}

void PressAltF4(HWND window) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC)) << 16;
  // Bit 29 says that Alt is held; no Alt key message is posted.
  const LPARAM altDown = LPARAM{1} << 29;
  PostMessageW(window, WM_SYSKEYDOWN, VK_F4, altDown | scan | 1);
  PostMessageW(window, WM_SYSKEYUP, VK_F4, altDown | scan | 1 | (LPARAM{3} << 30));
}

HWND FocusIn(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
    return nullptr;
  }
  return info.hwndFocus;
}

void SetSelection(HWND edit, DWORD first, DWORD end) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(edit, EM_SETSEL, first, static_cast<LPARAM>(end), SMTO_ABORTIFHUNG,
                      kSendTimeoutMs, &ignored);
}

std::pair<DWORD, DWORD> Selection(HWND edit) {
  // The result packs both positions into its two words, which holds for the short texts of
  // the tests; the pointer parameters would not cross the process boundary.
  DWORD_PTR packed = 0;
  SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &packed);
  return {LOWORD(packed), HIWORD(packed)};
}

// Same polling as WaitForWindow, but it matches by owner and class, so the caption need not be
// known.
HWND WaitForDialogOwnedBy(DWORD processId, HWND owner, std::chrono::milliseconds timeout) {
  struct Search {
    DWORD processId;
    HWND owner;
    HWND found;
  } search{processId, owner, nullptr};
  WaitFor(
      [&] {
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
              auto* s = reinterpret_cast<Search*>(param);
              DWORD process = 0;
              GetWindowThreadProcessId(window, &process);
              if (process != s->processId || !IsWindowVisible(window) ||
                  GetWindow(window, GW_OWNER) != s->owner || ClassName(window) != L"#32770") {
                return TRUE;
              }
              s->found = window;
              return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  return search.found;
}

// Sorts the visible descendants by class and style. Check boxes, radio buttons and group boxes are
// also of class Button, so the type bits decide which count as buttons. A text or button that does
// not answer is listed as "<no answer>".
DialogContent ReadDialog(HWND dialog) {
  DialogContent content;
  wchar_t caption[256] = {};
  GetWindowTextW(dialog, caption, 256);
  content.caption = caption;
  for (HWND child : Descendants(dialog)) {
    if (!IsWindowVisible(child)) {
      continue;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    const std::wstring kind = ClassName(child);
    if (SameTextIgnoringCase(kind, L"Static")) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &icon);
        // An icon control without an icon is left out, so an empty list means that no icon is
        // shown.
        if (icon != 0) {
          content.icons.push_back(child);
        }
      } else if (const std::wstring text = Text(child); !text.empty()) {
        content.texts.push_back(text);
      }
    } else if (SameTextIgnoringCase(kind, L"Button")) {
      const DWORD type = style & BS_TYPEMASK;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        content.buttons.push_back(Text(child));
      }
    }
  }
  return content;
}

std::ostream& operator<<(std::ostream& out, SystemIcon icon) {
  switch (icon) {
    case SystemIcon::Error:
      return out << "error icon";
    case SystemIcon::Warning:
      return out << "warning icon";
    case SystemIcon::Information:
      return out << "information icon";
    case SystemIcon::Question:
      return out << "question icon";
  }
  return out << "unknown icon";
}

// The rectangle is read once, before the polling, so the picture must stay in place and uncovered
// on the screen while this runs.
std::optional<SystemIcon> IconShownBy(HWND picture) {
  RECT rect{};
  GetWindowRect(picture, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) {
    return std::nullopt;
  }
  const std::pair<SystemIcon, LPCWSTR> candidates[] = {
      {SystemIcon::Error, IDI_ERROR},
      {SystemIcon::Warning, IDI_WARNING},
      {SystemIcon::Information, IDI_INFORMATION},
      {SystemIcon::Question, IDI_QUESTION},
  };
  std::optional<SystemIcon> best;
  // The box may not be painted yet: look again until one icon matches closely.
  WaitFor(
      [&] {
        PixelBuffer shown(width, height);
        {
          ScreenDc screen;
          BitBlt(shown.Dc(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
        }
        // The corner of a system icon is transparent: it shows the background.
        const std::uint32_t background = shown.At(0, 0);
        double bestDifference = std::numeric_limits<double>::max();
        for (const auto& [which, id] : candidates) {
          PixelBuffer drawn(width, height);
          const RECT all{0, 0, width, height};
          // A DIB pixel is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the channels are taken
          // apart and reassembled through RGB.
          SetDCBrushColor(drawn.Dc(), RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF,
                                          background & 0xFF));
          FillRect(drawn.Dc(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
          // Icons loaded with a null instance are shared system icons and must not be destroyed.
          DrawIconEx(drawn.Dc(), 0, 0, LoadIconW(nullptr, id), width, height, 0, nullptr,
                     DI_NORMAL);
          const double difference = MeanDifference(shown, drawn);
          if (difference < bestDifference) {
            bestDifference = difference;
            best = which;
          }
        }
        // Some candidate is always nearest, so a distant one is dropped here. In a 32 by 32
        // picture, 16 pixels black instead of white give 16 * 765 / 3072 = 3.98 and pass; 17 give
        // 4.23 and do not.
        if (bestDifference > 4.0) {
          best.reset();
        }
        return best.has_value();
      },
      std::chrono::milliseconds(3000));
  return best;
}

// The first call only measures. As the size is passed explicitly, no terminator is counted.
// "/build/Tandrel.exe" becomes "Z:\build\Tandrel.exe"; a path without a leading slash only gets
// its separators changed.
std::filesystem::path FromBuildPath(const std::string& path) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  if (!wide.empty() && wide.front() == L'/') {
    wide = L"Z:" + wide;
  }
  return std::filesystem::path(wide).make_preferred();
}

}  // namespace tandrel::e2e
