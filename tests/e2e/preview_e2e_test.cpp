// End-to-end tests of the preview window "Forhåndsvisning" of Tandrel.exe: opened from the
// window menu and by F5, paged, zoomed and updated by "Generer", read from outside as a user
// sees it (its texts, and the label's pixels on the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "support/temp_dir.h"

namespace tandrel::e2e {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::wstring kMainCaption = L"Lage printerfil";
const std::wstring kPreviewCaption = L"Forh\u00e5ndsvisning";
const std::wstring kTitle = L"Printerfil for r\u00f8r";

fs::path& TandrelExe() {
  static fs::path exe;
  return exe;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A label print-width by label-length dots with a solid black square of 100 dots at
// (left, 50), and a line filled from the data.
std::string Label(int width, int length, int left) {
  return "^XA\r\n^PW" + std::to_string(width) + "\r\n^LL" + std::to_string(length) + "\r\n^FO" +
         std::to_string(left) +
         ",50^GB100,100,100^FS\r\n^FO10,200^A0N,30,30^FD[Kunde] [Mangler]^FS" + "\r\n^XZ\r\n";
}

// The preview window's controls.
struct Preview {
  HWND window = nullptr;
  HWND previous = nullptr;
  HWND next = nullptr;
  HWND zoom = nullptr;
  HWND page = nullptr;   // the static text between the paging buttons
  HWND notes = nullptr;  // the static text under the label
  HWND view = nullptr;   // the label
};

class TandrelPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TandrelExe())) << TandrelExe();
    fs::copy_file(TandrelExe(), dir_.Path() / L"Tandrel.exe");
    // The fonts the renderer draws text with lie beside the program.
    const fs::path fonts = TandrelExe().parent_path() / L"fonts";
    if (fs::exists(fonts)) {
      fs::copy(fonts, dir_.Path() / L"fonts", fs::copy_options::recursive);
    }
    ASSERT_NO_FATAL_FAILURE(Write(Mal(), Label(400, 300, 40) + Label(600, 200, 300)));
    ASSERT_NO_FATAL_FAILURE(
        Write(dir_.Path() / L"data.xml", "<variable name=\"Kunde\">Kari</variable>"));
    ASSERT_NO_FATAL_FAILURE(Write(Ini(), "[Program]\r\nMal=" + Mal().string() +
                                             "\r\nXml=" + (dir_.Path() / L"data.xml").string() +
                                             "\r\nPrinter=" + Printer().string() + "\r\n"));
  }

  fs::path Mal() const { return dir_.Path() / L"mal.zpl"; }
  fs::path Printer() const { return dir_.Path() / L"ut.prn"; }
  fs::path Ini() const { return dir_.Path() / L"Tandrel.ini"; }
  fs::path Exe() const { return dir_.Path() / L"Tandrel.exe"; }

  TempDir dir_;
};

void FindPreview(const TandrelProcess& tandrel, Preview* preview) {
  preview->window = WaitForWindow(tandrel.Id(), kPreviewCaption);
  ASSERT_NE(preview->window, nullptr) << "no window \"Forh\u00e5ndsvisning\"";
  preview->previous = FindControl(preview->window, L"Button", L"< Forrige");
  preview->next = FindControl(preview->window, L"Button", L"Neste >");
  ASSERT_NE(preview->previous, nullptr);
  ASSERT_NE(preview->next, nullptr);
  preview->zoom = GetDlgItem(preview->window, 104);
  preview->page = GetDlgItem(preview->window, 102);
  preview->view = GetDlgItem(preview->window, 105);
  preview->notes = GetDlgItem(preview->window, 106);
  ASSERT_NE(preview->zoom, nullptr);
  ASSERT_NE(preview->page, nullptr);
  ASSERT_NE(preview->view, nullptr);
  ASSERT_NE(preview->notes, nullptr);
}

// The colour on the screen at a point of the window's client area.
COLORREF PixelAt(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Where the label's top-left dot is in the view, one to one and not scrolled: across and down,
// a label smaller than the view is centred, a larger one starts at the view's edge.
POINT LabelOrigin(HWND view, int width, int height) {
  RECT client{};
  GetClientRect(view, &client);
  return POINT{std::max(0L, (client.right - width) / 2),
               std::max(0L, (client.bottom - height) / 2)};
}

TEST_F(TandrelPreview, TheWindowMenuOpensThePreviewOfTheFieldsWithoutWritingAnything) {
  TandrelProcess tandrel(Exe());
  const HWND main = WaitForWindow(tandrel.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);

  // The window menu, as Alt+Space opens it; its last item, reached with the Up key from the
  // top, opens the preview.
  PostMessageW(main, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu);
  })) << "the window menu does not open";
  PressKey(main, VK_UP);
  PressKey(main, VK_RETURN);

  Preview preview;
  ASSERT_NO_FATAL_FAILURE(FindPreview(tandrel, &preview));
  EXPECT_TRUE(WaitFor([&] { return Text(preview.page) == L"Etikett 1 av 2"; }))
      << Text(preview.page);
  EXPECT_FALSE(IsWindowEnabled(preview.previous));
  EXPECT_TRUE(IsWindowEnabled(preview.next));
  EXPECT_NE(Text(preview.notes).find(L"[Mangler] p\u00e5 linje 5 har ingen verdi og er fjernet"),
            std::wstring::npos)
      << Text(preview.notes);
  EXPECT_FALSE(fs::exists(Printer()));

  // One to one: the black square of the label where the label has it.
  Click(preview.zoom);
  ASSERT_TRUE(WaitFor([&] { return Text(preview.zoom) == L"Tilpass"; }));
  Sleep(300);
  const POINT origin = LabelOrigin(preview.view, 400, 300);
  EXPECT_EQ(PixelAt(preview.view, origin.x + 90, origin.y + 100), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(preview.view, origin.x + 200, origin.y + 100), RGB(255, 255, 255));

  // The next label.
  PressKey(preview.window, VK_RIGHT);
  ASSERT_TRUE(WaitFor([&] { return Text(preview.page) == L"Etikett 2 av 2"; }));
  EXPECT_FALSE(IsWindowEnabled(preview.next));
  Sleep(300);
  const POINT second = LabelOrigin(preview.view, 600, 200);
  EXPECT_EQ(PixelAt(preview.view, second.x + 350, second.y + 100), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(preview.view, second.x + 90, second.y + 100), RGB(255, 255, 255));

  // Escape hides it; the program goes on and ends as before.
  PressKey(preview.window, VK_ESCAPE);
  EXPECT_TRUE(WaitUntilGone(preview.window));
  EXPECT_FALSE(fs::exists(Printer()));
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

TEST_F(TandrelPreview, F5OpensItAndGenererUpdatesIt) {
  TandrelProcess tandrel(Exe());
  const HWND main = WaitForWindow(tandrel.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  const std::vector<HWND> fields = VisibleOfClass(main, L"Edit");
  ASSERT_EQ(fields.size(), 3u);
  PressKey(fields[0], VK_F5);

  Preview preview;
  ASSERT_NO_FATAL_FAILURE(FindPreview(tandrel, &preview));
  ASSERT_TRUE(WaitFor([&] { return Text(preview.page) == L"Etikett 1 av 2"; }));

  // A template of three labels, and "Generer": the printer file is written, and the open
  // preview follows the run.
  ASSERT_NO_FATAL_FAILURE(
      Write(Mal(), Label(200, 100, 10) + Label(300, 100, 10) + Label(500, 100, 10)));
  Click(FindControl(main, L"Button", L"Generer"));
  const HWND message = WaitForWindow(tandrel.Id(), kTitle);
  ASSERT_NE(message, nullptr) << "no message after the run";
  Click(FindControl(message, L"Button", L"OK"));
  ASSERT_TRUE(WaitUntilGone(message));
  EXPECT_TRUE(fs::exists(Printer()));
  EXPECT_TRUE(WaitFor([&] { return Text(preview.page) == L"Etikett 1 av 3"; }))
      << Text(preview.page);

  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

}  // namespace
}  // namespace tandrel::e2e

int main(int argc, char** argv) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: e2e-preview-tests [gtest options] Tandrel.exe\n");
    return 2;
  }
  tandrel::e2e::TandrelExe() = tandrel::e2e::FromBuildPath(argv[1]);
  return RUN_ALL_TESTS();
}
