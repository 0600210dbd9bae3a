// End-to-end tests of Tandrel.exe: each test copies the program into a fresh folder (so
// the settings file beside it is under the test's control), starts it and works its
// window from outside as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "support/temp_dir.h"

namespace tandrel::e2e {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::wstring kMainCaption = L"Lage printerfil";
const std::wstring kTitle = L"Printerfil for r\u00f8r";
const std::wstring kSuccess = L"Printerfil generert!";

fs::path& TandrelExe() {
  static fs::path exe;
  return exe;
}

// The main window and the controls the tests work.
struct MainWindow {
  HWND window = nullptr;
  HWND mal = nullptr;
  HWND xml = nullptr;
  HWND printer = nullptr;
  HWND generer = nullptr;
  HWND avslutt = nullptr;
};

// The three paths of a run.
struct Paths {
  fs::path mal;
  fs::path xml;
  fs::path printer;
};

// A template with a value from the XML data file (twice, in two letter cases), one from
// the settings file's "Variabler", one that no source knows, and a letter outside ASCII.
const std::string kTemplate = "\xEF\xBB\xBFTil [Kunde] i [Sted]:\r\n[Mangler]\xC3\xB8 [KUNDE]";
const std::string kXml = "<data>\r\n  <variable name=\"Kunde\">Firma AS</variable>\r\n</data>\r\n";
const std::string kVariabler = "[Variabler]\r\nSted=Bergen\r\n";
const std::string kPrinted = "Til Firma AS i Bergen:\r\n\xC3\xB8 Firma AS";

class Tandrel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TandrelExe())) << TandrelExe();
    fs::copy_file(TandrelExe(), Exe());
  }

  fs::path Exe() const { return dir_.Path() / L"Tandrel.exe"; }
  fs::path File(const std::wstring& name) const { return dir_.Path() / name; }
  fs::path Ini() const { return File(L"Tandrel.ini"); }

  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  // The file's bytes; "<missing>" when there is no such file.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A value of the settings file, as the system's profile functions read it.
  std::wstring Setting(const std::wstring& section, const std::wstring& key) const {
    wchar_t value[2048] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<missing>", value, 2048,
                             Ini().c_str());
    return value;
  }

  // Writes the template, the XML data file and the fallback values of a run.
  Paths WriteSampleFiles(const std::wstring& printerName = L"ut.txt") {
    Paths paths{File(L"mal.txt"), File(L"data.xml"), File(printerName)};
    Write(paths.mal, kTemplate);
    Write(paths.xml, kXml);
    Write(Ini(), kVariabler);
    return paths;
  }

  TempDir dir_;
};

// Waits for the process's main window and finds its controls.
void OpenMainWindow(const TandrelProcess& tandrel, MainWindow* main) {
  main->window = WaitForWindow(tandrel.Id(), kMainCaption);
  ASSERT_NE(main->window, nullptr) << "no window \"Lage printerfil\"";
  std::vector<HWND> fields = VisibleOfClass(main->window, L"Edit");
  ASSERT_EQ(fields.size(), 3u) << "path fields";
  // The fields from top to bottom: Mal, Xml, Printer.
  std::sort(fields.begin(), fields.end(), [&](HWND a, HWND b) {
    return RectIn(a, main->window).top < RectIn(b, main->window).top;
  });
  main->mal = fields[0];
  main->xml = fields[1];
  main->printer = fields[2];
  main->generer = FindControl(main->window, L"Button", L"Generer");
  main->avslutt = FindControl(main->window, L"Button", L"Avslutt");
  ASSERT_NE(main->generer, nullptr) << "no button \"Generer\"";
  ASSERT_NE(main->avslutt, nullptr) << "no button \"Avslutt\"";
}

void FillFields(const MainWindow& main, const Paths& paths) {
  SetText(main.mal, paths.mal.wstring());
  SetText(main.xml, paths.xml.wstring());
  SetText(main.printer, paths.printer.wstring());
}

// Waits for the dialog captioned with the application title.
HWND WaitForMessage(const TandrelProcess& tandrel) {
  return WaitForWindow(tandrel.Id(), kTitle);
}

// After a run was started: the success message, closed with its OK button.
void ConfirmSuccess(const TandrelProcess& tandrel, const MainWindow& main) {
  const HWND dialog = WaitForMessage(tandrel);
  ASSERT_NE(dialog, nullptr) << "no message after the run";
  const DialogContent content = ReadDialog(dialog);
  ASSERT_EQ(content.texts, std::vector<std::wstring>{kSuccess});
  const HWND ok = FindControl(dialog, L"Button", L"OK");
  ASSERT_NE(ok, nullptr);
  Click(ok);
  ASSERT_TRUE(WaitUntilGone(dialog)) << "the message stays after OK";
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main.window) != FALSE; }));
}

TEST_F(Tandrel, EnterInAFieldRunsGenerationShowsMessageAndStoresThePaths) {
  const Paths paths = WriteSampleFiles();
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  // The settings file holds no paths: the fields come up empty, not with design texts.
  EXPECT_EQ(Text(main.mal), L"");
  EXPECT_EQ(Text(main.xml), L"");
  EXPECT_EQ(Text(main.printer), L"");

  // The window away from the middle of the screen: the message is still centred in the
  // work area, not over the window.
  SetWindowPos(main.window, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return RectIn(main.window, HWND_DESKTOP).left == 20; }));

  FillFields(main, paths);
  PressKey(main.printer, VK_RETURN);

  const HWND dialog = WaitForMessage(tandrel);
  ASSERT_NE(dialog, nullptr) << "no message after Enter";
  const DialogContent content = ReadDialog(dialog);
  EXPECT_EQ(content.caption, kTitle);
  EXPECT_EQ(content.texts, std::vector<std::wstring>{kSuccess});
  EXPECT_EQ(content.buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_TRUE(content.icons.empty()) << "the message shows an icon";
  EXPECT_FALSE(IsWindowEnabled(main.window)) << "the main window takes input meanwhile";
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(main.window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT box = RectIn(dialog, HWND_DESKTOP);
  EXPECT_NEAR(box.left + box.right, monitor.rcWork.left + monitor.rcWork.right, 2);
  EXPECT_NEAR(box.top + box.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 2);
  // The printer file is complete before the message appears.
  EXPECT_EQ(Read(paths.printer), kPrinted);

  // Enter closes the message.
  const HWND focus = FocusIn(dialog);
  ASSERT_NE(focus, nullptr);
  PressKey(focus, VK_RETURN);
  ASSERT_TRUE(WaitUntilGone(dialog)) << "Enter does not close the message";
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main.window) != FALSE; }));

  EXPECT_EQ(Setting(L"Program", L"Mal"), paths.mal.wstring());
  EXPECT_EQ(Setting(L"Program", L"Xml"), paths.xml.wstring());
  EXPECT_EQ(Setting(L"Program", L"Printer"), paths.printer.wstring());
  EXPECT_EQ(Setting(L"Variabler", L"Sted"), L"Bergen");
  // The window is still open and the fields keep their texts.
  EXPECT_TRUE(IsWindowVisible(main.window));
  EXPECT_EQ(Text(main.printer), paths.printer.wstring());

  Click(main.avslutt);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

TEST_F(Tandrel, MissingTemplateShowsErrorBoxAndTheWindowTakesTheNextRun) {
  const Paths paths = WriteSampleFiles();
  const fs::path missing = File(L"finnes-ikke.txt");
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  FillFields(main, {missing, paths.xml, paths.printer});
  Click(main.generer);

  const HWND box = WaitForMessage(tandrel);
  ASSERT_NE(box, nullptr) << "no error box";
  const DialogContent content = ReadDialog(box);
  EXPECT_EQ(ClassName(box), L"#32770");
  EXPECT_EQ(content.texts, std::vector<std::wstring>{L"The specified file was not found."});
  EXPECT_EQ(content.buttons, std::vector<std::wstring>{L"OK"});
  ASSERT_EQ(content.icons.size(), 1u) << "the error box shows no icon";
  EXPECT_EQ(IconShownBy(content.icons[0]), SystemIcon::Error);
  EXPECT_FALSE(IsWindowEnabled(main.window)) << "the main window takes input meanwhile";
  // The paths were stored before the template was read; no printer file was written.
  EXPECT_EQ(Setting(L"Program", L"Mal"), missing.wstring());
  EXPECT_EQ(Setting(L"Program", L"Xml"), paths.xml.wstring());
  EXPECT_EQ(Setting(L"Program", L"Printer"), paths.printer.wstring());
  EXPECT_EQ(Read(paths.printer), "<missing>");

  const HWND ok = FindControl(box, L"Button", L"OK");
  ASSERT_NE(ok, nullptr);
  Click(ok);
  ASSERT_TRUE(WaitUntilGone(box)) << "the error box stays after OK";
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main.window) != FALSE; }));
  EXPECT_EQ(Text(main.mal), missing.wstring()) << "the field lost its text";

  // The window goes on: a run with the right template succeeds.
  SetText(main.mal, paths.mal.wstring());
  Click(main.generer);
  ASSERT_NO_FATAL_FAILURE(ConfirmSuccess(tandrel, main));
  EXPECT_EQ(Read(paths.printer), kPrinted);
  EXPECT_EQ(Setting(L"Program", L"Mal"), paths.mal.wstring());

  Click(main.avslutt);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

// How a test closes the main window.
enum class CloseBy { Avslutt, CloseBox, AltF4 };

void CloseMainWindow(const MainWindow& main, CloseBy how) {
  switch (how) {
    case CloseBy::Avslutt:
      Click(main.avslutt);
      break;
    case CloseBy::CloseBox:
      PostMessageW(main.window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CloseBy::AltF4: {
      // The keyboard sends Alt+F4 to the window with the focus, as a system key.
      const HWND focus = FocusIn(main.window);
      const LPARAM altDown = LPARAM{1} << 29;
      PostMessageW(focus != nullptr ? focus : main.window, WM_SYSKEYDOWN, VK_F4, altDown | 1);
      break;
    }
  }
}

TEST_F(Tandrel, FieldsComeFromTheSettingsFileAndClosingStoresNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> ini;
    std::wstring mal, xml, printer;
    CloseBy close;
  };
  const Case cases[] = {
      {"all three paths",
       "[Program]\r\nMal=C:\\maler\\brev.txt\r\nXml=D:\\data\\kunde.xml\r\nPrinter=ut.prn\r\n",
       L"C:\\maler\\brev.txt", L"D:\\data\\kunde.xml", L"ut.prn", CloseBy::Avslutt},
      {"only Mal", "[Program]\r\nMal=C:\\maler\\brev.txt\r\n", L"C:\\maler\\brev.txt", L"", L"",
       CloseBy::CloseBox},
      {"keys of another section", "[Variabler]\r\nMal=x\r\nXml=y\r\nPrinter=z\r\n", L"", L"", L"",
       CloseBy::AltF4},
      {"no settings file", std::nullopt, L"", L"", L"", CloseBy::Avslutt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(Ini(), ignored);
    if (c.ini) {
      Write(Ini(), *c.ini);
    }
    TandrelProcess tandrel(Exe());
    MainWindow main;
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
    EXPECT_EQ(Text(main.mal), c.mal);
    EXPECT_EQ(Text(main.xml), c.xml);
    EXPECT_EQ(Text(main.printer), c.printer);
    // The first field has the focus, with its whole text selected.
    EXPECT_TRUE(WaitFor([&] { return FocusIn(main.window) == main.mal; }))
        << "the focus is not in Mal";
    DWORD_PTR selection = 0;
    SendMessageTimeoutW(main.mal, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection);
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), c.mal.size());

    // A path typed after start is not stored by closing.
    SetText(main.xml, L"C:\\ny\\sti.xml");
    CloseMainWindow(main, c.close);
    EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
    EXPECT_EQ(Read(Ini()), c.ini.value_or("<missing>"));
  }
}

TEST_F(Tandrel, ShowStateOfTheStartIsHonoured) {
  struct Case {
    const char* name;
    WORD show;
    bool maximised, minimised;
  };
  const Case cases[] = {
      {"normal", SW_SHOWNORMAL, false, false},
      {"maximised", SW_SHOWMAXIMIZED, true, false},
      {"minimised", SW_SHOWMINNOACTIVE, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TandrelProcess tandrel(Exe(), c.show);
    MainWindow main;
    ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
    EXPECT_TRUE(WaitFor([&] {
      return (IsZoomed(main.window) != FALSE) == c.maximised &&
             (IsIconic(main.window) != FALSE) == c.minimised;
    })) << "zoomed "
        << IsZoomed(main.window) << ", iconic " << IsIconic(main.window);
    RECT window{};
    GetWindowRect(main.window, &window);
    if (!c.maximised && !c.minimised) {
      // Centred on the screen.
      const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
      const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
      EXPECT_NEAR(window.left + window.right, screenWidth, 2);
      EXPECT_NEAR(window.top + window.bottom, screenHeight, 2);
    }
    if (c.maximised) {
      // The bottom strip follows the window's width and bottom edge; the buttons keep their
      // distance from its left edge.
      RECT client{};
      GetClientRect(main.window, &client);
      const HWND panel = GetParent(main.generer);
      const RECT strip = RectIn(panel, main.window);
      EXPECT_EQ(strip.left, 0);
      EXPECT_EQ(strip.right, client.right);
      EXPECT_EQ(strip.bottom, client.bottom);
      EXPECT_EQ(RectIn(main.generer, panel).left, 8);
      EXPECT_EQ(RectIn(main.avslutt, panel).left, 299);
      EXPECT_EQ(RectIn(main.mal, main.window).left, 58);
      EXPECT_EQ(RectIn(main.mal, main.window).top, 16);
    }
    PostMessageW(main.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
  }
}

TEST_F(Tandrel, WindowLayoutAt96DotsPerInch) {
  {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (dpi != 96) {
      GTEST_SKIP() << "the display is set to " << dpi << " dots per inch";
    }
  }
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  RECT client{};
  GetClientRect(main.window, &client);
  EXPECT_EQ(client.right, 381);
  EXPECT_EQ(client.bottom, 163);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(main.window, GWL_STYLE));
  EXPECT_EQ(style & WS_THICKFRAME, 0u) << "the border can be dragged";
  EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);

  // Every control at its place, in the window's client coordinates.
  struct Place {
    const char* name;
    std::wstring text;
    LONG left, top, width, height;
    bool sized;  // labels size themselves to their text
  };
  const Place places[] = {
      {"Label1", L"Mal:", 16, 24, 0, 0, false},
      {"Label2", L"Xml:", 16, 56, 0, 0, false},
      {"Label3", L"Printer:", 16, 88, 0, 0, false},
      {"MalButton", L"", 352, 16, 23, 22, true},
      {"XmlButton", L"", 351, 48, 23, 22, true},
      {"PrinterButton", L"", 351, 80, 23, 22, true},
      {"Mal", L"", 58, 16, 287, 21, true},
      {"Xml", L"", 58, 48, 287, 21, true},
      {"Printer", L"", 58, 80, 287, 21, true},
      {"BottomPanel", L"", 0, 122, 381, 41, true},
      {"GenererBtn", L"Generer", 8, 130, 75, 25, true},
      {"AvsluttBtn", L"Avslutt", 299, 130, 75, 25, true},
  };
  const std::vector<HWND> controls = Descendants(main.window);
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    bool found = false;
    for (HWND control : controls) {
      const RECT r = RectIn(control, main.window);
      if (!IsWindowVisible(control) || r.left != place.left || r.top != place.top) {
        continue;
      }
      if (place.sized && (r.right - r.left != place.width || r.bottom - r.top != place.height)) {
        continue;
      }
      if (!place.text.empty() && Text(control) != place.text) {
        continue;
      }
      found = true;
    }
    EXPECT_TRUE(found);
  }
  Click(main.avslutt);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

TEST_F(Tandrel, TwoInstancesRunSideBySideAndShareTheSettingsFile) {
  const Paths first = WriteSampleFiles(L"ut1.txt");
  const Paths second{first.mal, first.xml, File(L"ut2.txt")};
  TandrelProcess a(Exe());
  MainWindow windowA;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(a, &windowA));
  TandrelProcess b(Exe());
  MainWindow windowB;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(b, &windowB));
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_NE(windowA.window, windowB.window);

  FillFields(windowA, first);
  Click(windowA.generer);
  ASSERT_NO_FATAL_FAILURE(ConfirmSuccess(a, windowA));
  FillFields(windowB, second);
  Click(windowB.generer);
  ASSERT_NO_FATAL_FAILURE(ConfirmSuccess(b, windowB));
  EXPECT_EQ(Read(first.printer), kPrinted);
  EXPECT_EQ(Read(second.printer), kPrinted);

  Click(windowA.avslutt);
  Click(windowB.avslutt);
  EXPECT_EQ(a.WaitForExit(), DWORD{0});
  EXPECT_EQ(b.WaitForExit(), DWORD{0});

  // The next start shows the paths of the last run of either.
  TandrelProcess c(Exe());
  MainWindow windowC;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(c, &windowC));
  EXPECT_EQ(Text(windowC.printer), second.printer.wstring());
  Click(windowC.avslutt);
  EXPECT_EQ(c.WaitForExit(), DWORD{0});
}

}  // namespace
}  // namespace tandrel::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: e2e-tests [gtest options] Tandrel.exe\n");
    return 2;
  }
  tandrel::e2e::TandrelExe() = tandrel::e2e::FromBuildPath(argv[1]);
  return RUN_ALL_TESTS();
}
