// The Windows preview window "Forhåndsvisning": the label of PreviewForm as a DIB, fitted to
// the window or one dot a pixel with scroll bars, the buttons to page and zoom, and the notes
// under it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/preview_form.h"
#include "ui/win32/win32_support.h"
#include "ui/win32/window.h"

namespace tandrel::win32 {

class TApplication;

// The 1-bit label as a device-independent bitmap: top-down rows padded to whole 32-bit
// words, colour 0 white and colour 1 black.
struct LabelDib {
  struct Header {
    BITMAPINFOHEADER info;
    RGBQUAD colours[2];
  } header{};
  std::vector<std::uint8_t> bits;
};
LabelDib MakeLabelDib(const LabelPicture& label);

// Draws the label, and scrolls it when it is shown one dot a pixel.
class LabelView final : public Window {
 public:
  void SetLabel(const LabelPicture* label, PreviewZoom zoom);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  // The scroll bars for the label's size in the client area (none when it is fitted).
  void UpdateScrollBars();
  void Scroll(int bar, WORD request);

  LabelDib dib_;
  int width_ = 0;
  int height_ = 0;
  PreviewZoom zoom_ = PreviewZoom::kFit;
};

class PreviewWindow final : public Window {
 public:
  // update fills the form from the main window's fields as they stand. owner: the main
  // window, which the preview window stays in front of and goes with.
  PreviewWindow(TApplication& application, HINSTANCE instance, HWND owner,
                std::function<void(PreviewForm&)> update);
  ~PreviewWindow() override;
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  PreviewForm& Form() noexcept { return form_; }
  // Shows the window (the first time beside its owner) and brings it to the front.
  void Show();
  // Fills the form anew and shows it.
  void Refresh();
  // The window's keys: F5 updates, Left or Page Up and Right or Page Down page, Escape
  // closes, Tab moves between the buttons. True when the message has been handled.
  bool TranslateKey(MSG& message);

 private:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ShowForm();
  void Layout();
  void ApplyDpi(UINT dpi);

  TApplication& application_;
  HINSTANCE instance_;
  std::function<void(PreviewForm&)> update_;
  PreviewForm form_;
  RegisteredClass windowClass_;
  RegisteredClass viewClass_;
  LabelView view_;
  UniqueFont font_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool shown_ = false;
};

}  // namespace tandrel::win32
