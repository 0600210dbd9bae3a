// End-to-end tests of Tandrel.exe: each test copies the program into a fresh folder (so
// the settings file beside it is under the test's control), starts it and works its
// window from outside as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e/driver.h"
#include "support/temp_dir.h"
#include "ui/window_design.h"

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

// The display density the run was started for; 0 when any will do.
int& ExpectedDpi() {
  static int dpi = 0;
  return dpi;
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

// The selection that covers the whole text.
std::pair<DWORD, DWORD> Whole(const std::wstring& text) {
  return {0, static_cast<DWORD>(text.size())};
}

void FillFields(const MainWindow& main, const Paths& paths) {
  SetText(main.mal, paths.mal.wstring());
  SetText(main.xml, paths.xml.wstring());
  SetText(main.printer, paths.printer.wstring());
}

// The browse button to the right of a field: the window's child beside the field's right
// edge whose middle lies within the field's height. nullptr when there is none.
HWND BrowseButtonOf(const MainWindow& main, HWND field) {
  const RECT f = RectIn(field, main.window);
  for (HWND child : Descendants(main.window)) {
    if (GetParent(child) != main.window || !IsWindowVisible(child)) {
      continue;
    }
    const RECT r = RectIn(child, main.window);
    const LONG middle = (r.top + r.bottom) / 2;
    if (r.left >= f.right && r.left - f.right < 20 && middle >= f.top && middle < f.bottom) {
      return child;
    }
  }
  return nullptr;
}

// Waits until the main window's thread takes posted input again, so that a handler that
// was running has returned: a Tab posted to the focused control moves the focus on.
void AwaitInput(const MainWindow& main) {
  const HWND before = FocusIn(main.window);
  PressKey(before != nullptr ? before : main.window, VK_TAB);
  ASSERT_TRUE(WaitFor([&] {
    const HWND now = FocusIn(main.window);
    return now != nullptr && now != before;
  })) << "the window takes no input";
}

// The file-name box of a file dialog: the edit of the combo box cmb13 or the edit edt1.
HWND FileNameBox(HWND dialog) {
  for (HWND child : Descendants(dialog)) {
    if (!IsWindowVisible(child)) {
      continue;
    }
    const int id = GetDlgCtrlID(child);
    if (id == 0x480 && ClassName(child) == L"Edit") {
      return child;
    }
    if (id == 0x47C) {
      if (const HWND edit = FindWindowExW(child, nullptr, L"Edit", nullptr)) {
        return edit;
      }
    }
  }
  return nullptr;
}

// A mouse click on the browse button of a field, and the file dialog it opens.
void OpenBrowseDialog(const TandrelProcess& tandrel, const MainWindow& main, HWND field,
                      HWND* dialog, HWND* nameBox) {
  const HWND button = BrowseButtonOf(main, field);
  ASSERT_NE(button, nullptr) << "no browse button beside the field";
  ClickWithMouse(button);
  *dialog = WaitForDialogOwnedBy(tandrel.Id(), main.window);
  ASSERT_NE(*dialog, nullptr) << "the click opens no file dialog";
  EXPECT_FALSE(IsWindowEnabled(main.window)) << "the main window takes input meanwhile";
  *nameBox = FileNameBox(*dialog);
  ASSERT_NE(*nameBox, nullptr) << "no file-name box in the dialog";
}

// Closes a file dialog by a command (IDOK confirms, IDCANCEL cancels) or, with
// SC_CLOSE, by its close box; waits until the window has handled the outcome.
void CloseFileDialog(const MainWindow& main, HWND dialog, UINT how) {
  if (how == SC_CLOSE) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(how, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, static_cast<int>(how))));
  }
  ASSERT_TRUE(WaitFor([&] { return IsWindow(dialog) == FALSE; }))
      << "the file dialog stays open (with a question?)";
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main.window) != FALSE; }));
  ASSERT_NO_FATAL_FAILURE(AwaitInput(main));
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
      // The keyboard sends Alt+F4 to the window with the focus.
      const HWND focus = FocusIn(main.window);
      PressAltF4(focus != nullptr ? focus : main.window);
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
    EXPECT_EQ(Selection(main.mal), Whole(c.mal));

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
      RECT client{};
      GetClientRect(main.window, &client);
      if (client.right <= 381 || client.bottom <= 163) {
        // Without a window manager Wine marks the window maximised but may leave its size:
        // give it the size a maximise would, and let the window take it in.
        SetWindowPos(main.window, nullptr, 0, 0, 1024, 768, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      WaitFor([&] {
        GetClientRect(main.window, &client);
        return client.right > 381 && client.bottom > 163;
      });
      ASSERT_GT(client.right, 381) << "the maximised window keeps the design's width";
      ASSERT_GT(client.bottom, 163) << "the maximised window keeps the design's height";
      // The bottom strip follows the window's width and bottom edge; the buttons keep their
      // distance from its left edge and the other controls their places.
      const HWND panel = GetParent(main.generer);
      EXPECT_TRUE(WaitFor([&] {
        const RECT strip = RectIn(panel, main.window);
        return strip.left == 0 && strip.right == client.right && strip.bottom == client.bottom &&
               strip.bottom - strip.top == 41;
      })) << "the bottom strip does not span the bottom edge";
      struct Place {
        const char* name;
        HWND control;
        HWND parent;
        RECT rect;
      };
      const Place places[] = {
          {"GenererBtn", main.generer, panel, {8, 8, 83, 33}},
          {"AvsluttBtn", main.avslutt, panel, {299, 8, 374, 33}},
          {"Mal", main.mal, main.window, {58, 16, 345, 37}},
          {"Xml", main.xml, main.window, {58, 48, 345, 69}},
          {"Printer", main.printer, main.window, {58, 80, 345, 101}},
          {"MalButton", BrowseButtonOf(main, main.mal), main.window, {352, 16, 375, 38}},
      };
      for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const RECT r = RectIn(place.control, place.parent);
        EXPECT_EQ(r.left, place.rect.left);
        EXPECT_EQ(r.top, place.rect.top);
        EXPECT_EQ(r.right, place.rect.right);
        EXPECT_EQ(r.bottom, place.rect.bottom);
      }
    }
    PostMessageW(main.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
  }
}

// The window class of each kind of control of the design.
std::wstring ClassOfKind(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
      return L"Static";
    case ControlKind::Edit:
      return L"Edit";
    case ControlKind::SpeedButton:
      return L"TandrelSpeedButton";
    case ControlKind::Panel:
      return L"TandrelPanel";
    case ControlKind::Button:
      return L"Button";
  }
  return {};
}

// The layout of the design at 96 dots per inch, scaled to the display's density (a
// second CTest entry runs this test in a Wine prefix set to 144).
TEST_F(Tandrel, WindowLayoutFollowsTheDensityOfTheDisplay) {
  int dpi = 0;
  {
    const HDC screen = GetDC(nullptr);
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
  }
  if (ExpectedDpi() != 0) {
    ASSERT_EQ(dpi, ExpectedDpi()) << "the display is not set to the density of the run";
  }
  // In proportion to the density; away from 96, give or take a pixel of rounding.
  const auto scaled = [&](LONG pixelsAt96) {
    return static_cast<LONG>(MulDiv(pixelsAt96, dpi, 96));
  };
  const LONG slack = dpi == 96 ? 0 : 1;
  const auto matches = [&](LONG actual, LONG pixelsAt96) {
    return std::abs(actual - scaled(pixelsAt96)) <= slack;
  };
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  RECT client{};
  GetClientRect(main.window, &client);
  EXPECT_NEAR(client.right, scaled(381), slack) << "at " << dpi << " dpi";
  EXPECT_NEAR(client.bottom, scaled(163), slack) << "at " << dpi << " dpi";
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
  std::wstring shown;  // what the window holds, for the failure message
  for (HWND control : controls) {
    const RECT r = RectIn(control, main.window);
    shown += L"\n  " + ClassName(control) + L" \"" + Text(control) + L"\" at " +
             std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" size " +
             std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top);
  }
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    bool found = false;
    for (HWND control : controls) {
      const RECT r = RectIn(control, main.window);
      if (!IsWindowVisible(control) || !matches(r.left, place.left) || !matches(r.top, place.top)) {
        continue;
      }
      if (place.sized &&
          (!matches(r.right - r.left, place.width) || !matches(r.bottom - r.top, place.height))) {
        continue;
      }
      if (!place.text.empty() && Text(control) != place.text) {
        continue;
      }
      found = true;
    }
    EXPECT_TRUE(found) << "at " << dpi << " dpi the window holds:" << shown;
  }

  // Every control of the design table, built as the table says: exactly one control of its
  // kind's class, on its parent, at its place, with its text and its tab stop.
  const std::vector<HWND> panels = VisibleOfClass(main.window, L"TandrelPanel");
  ASSERT_EQ(panels.size(), 1u) << "bottom panels";
  for (const ControlDesign& design : WindowControls()) {
    SCOPED_TRACE(std::string(design.name));
    const std::wstring text(design.text.begin(), design.text.end());
    const HWND parent = design.inBottomPanel ? panels.front() : main.window;
    int matching = 0;
    for (HWND control : controls) {
      const RECT r = RectIn(control, parent);
      const bool sized = design.kind != ControlKind::Label;
      if (!IsWindowVisible(control) || GetParent(control) != parent ||
          lstrcmpiW(ClassName(control).c_str(), ClassOfKind(design.kind).c_str()) != 0 ||
          !matches(r.left, design.place.left) || !matches(r.top, design.place.top) ||
          (sized && (!matches(r.right - r.left, design.place.width) ||
                     !matches(r.bottom - r.top, design.place.height)))) {
        continue;
      }
      ++matching;
      // A field shows its path from the settings, not the design's text.
      if (design.kind != ControlKind::Edit) {
        EXPECT_EQ(Text(control), text);
      }
      const auto controlStyle = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
      EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, design.tabOrder >= 0);
    }
    EXPECT_EQ(matching, 1) << "at " << dpi << " dpi the window holds:" << shown;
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

TEST_F(Tandrel, TabRunsFieldsAndButtonsEscapeDoesNothingEnterPressesTheFocusedButton) {
  const Paths paths = WriteSampleFiles();
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  FillFields(main, paths);
  ASSERT_TRUE(WaitFor([&] { return FocusIn(main.window) == main.mal; }))
      << "the focus is not in Mal";
  // Carets only, so that each field shows whether Tab selected its whole text.
  for (HWND field : {main.mal, main.xml, main.printer}) {
    SetSelection(field, 1, 1);
  }
  // Tab from the focused control: the focus goes to `to`, a field with its whole text
  // selected.
  const auto tab = [&](HWND to) {
    const HWND from = FocusIn(main.window);
    ASSERT_NE(from, nullptr);
    PressKey(from, VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return FocusIn(main.window) == to; }))
        << "the focus went to " << ClassName(FocusIn(main.window)) << " \""
        << Text(FocusIn(main.window)) << "\"";
    if (to == main.mal || to == main.xml || to == main.printer) {
      EXPECT_EQ(Selection(to), Whole(Text(to))) << "Tab does not select the field's text";
    }
  };
  const struct {
    const char* name;
    HWND to;
  } round[] = {{"Xml", main.xml},
               {"Printer", main.printer},
               {"Generer", main.generer},
               {"Avslutt", main.avslutt},
               {"Mal", main.mal}};
  for (const auto& step : round) {
    SCOPED_TRACE(step.name);
    ASSERT_NO_FATAL_FAILURE(tab(step.to));
  }

  // Escape in a field does nothing. The Tab posted after it moves the focus, so the
  // Escape has been handled by then.
  PressKey(main.mal, VK_ESCAPE);
  ASSERT_NO_FATAL_FAILURE(tab(main.xml));
  EXPECT_TRUE(IsWindowVisible(main.window));
  EXPECT_TRUE(IsWindowEnabled(main.window)) << "a dialog is up after Escape";
  EXPECT_EQ(WaitForDialogOwnedBy(tandrel.Id(), main.window, std::chrono::milliseconds(500)),
            nullptr);
  EXPECT_FALSE(tandrel.WaitForExit(std::chrono::milliseconds(0)).has_value());

  // Enter on the focused "Generer" runs the generation; the focus comes back to it.
  ASSERT_NO_FATAL_FAILURE(tab(main.printer));
  ASSERT_NO_FATAL_FAILURE(tab(main.generer));
  PressKey(main.generer, VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(ConfirmSuccess(tandrel, main));
  EXPECT_EQ(Read(paths.printer), kPrinted);
  EXPECT_TRUE(WaitFor([&] { return FocusIn(main.window) == main.generer; }))
      << "the focus did not come back to \"Generer\"";

  // Enter on the focused "Avslutt" ends the program.
  ASSERT_NO_FATAL_FAILURE(tab(main.avslutt));
  PressKey(main.avslutt, VK_RETURN);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

TEST_F(Tandrel, MessageClosesByEscapeAltF4AndCloseBoxAndTheWindowGoesOn) {
  enum class Way { Escape, AltF4, CloseBox };
  const struct {
    const char* name;
    Way way;
    const wchar_t* printer;
  } ways[] = {
      {"Escape", Way::Escape, L"ut-esc.txt"},
      {"Alt+F4", Way::AltF4, L"ut-altf4.txt"},
      {"close box", Way::CloseBox, L"ut-lukk.txt"},
  };
  const Paths paths = WriteSampleFiles();
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  FillFields(main, paths);
  ASSERT_TRUE(WaitFor([&] { return FocusIn(main.window) == main.mal; }));
  for (const auto& c : ways) {
    SCOPED_TRACE(c.name);
    const fs::path printer = File(c.printer);
    SetText(main.printer, printer.wstring());
    ASSERT_EQ(Text(main.printer), printer.wstring());
    // Enter in the focused control: Mal, Xml, then Printer.
    const HWND focusBefore = FocusIn(main.window);
    ASSERT_NE(focusBefore, nullptr);
    PressKey(focusBefore, VK_RETURN);

    const HWND dialog = WaitForMessage(tandrel);
    ASSERT_NE(dialog, nullptr) << "no message after the run";
    ASSERT_EQ(ReadDialog(dialog).texts, std::vector<std::wstring>{kSuccess});
    EXPECT_EQ(Read(printer), kPrinted);
    const HWND focus = FocusIn(dialog);
    switch (c.way) {
      case Way::Escape:
        ASSERT_NE(focus, nullptr);
        PressKey(focus, VK_ESCAPE);
        break;
      case Way::AltF4:
        ASSERT_NE(focus, nullptr);
        PressAltF4(focus);
        break;
      case Way::CloseBox:
        EXPECT_NE(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_SYSMENU, 0) << "no close box";
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    ASSERT_TRUE(WaitUntilGone(dialog)) << "the message stays";
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main.window) != FALSE; }));
    EXPECT_TRUE(WaitFor([&] { return FocusIn(main.window) == focusBefore; }))
        << "the focus did not come back";
    // The window takes input again: Tab moves on to the control where Enter starts the
    // next run.
    ASSERT_NO_FATAL_FAILURE(AwaitInput(main));
  }
  // A run after the last way, closed with OK.
  SetText(main.printer, File(L"ut-siste.txt").wstring());
  Click(main.generer);
  ASSERT_NO_FATAL_FAILURE(ConfirmSuccess(tandrel, main));
  EXPECT_EQ(Read(File(L"ut-siste.txt")), kPrinted);
  Click(main.avslutt);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

TEST_F(Tandrel, BrowseButtonsFillTheFieldsFromFileDialogsOpenedInTheDataFolder) {
  const fs::path data = File(L"Data");
  fs::create_directory(data);
  Write(data / L"mal.txt", "mal");
  Write(data / L"ut.prn", "gammel");
  Write(Ini(), kVariabler);
  const std::wstring malPath = (data / L"mal.txt").wstring();
  const std::wstring prnPath = (data / L"ut.prn").wstring();
  TandrelProcess tandrel(Exe());
  MainWindow main;
  ASSERT_NO_FATAL_FAILURE(OpenMainWindow(tandrel, &main));
  HWND dialog = nullptr;
  HWND nameBox = nullptr;

  // Mal: the open dialog shows the folder Data beside the program, so a bare name typed
  // there names a file of Data.
  ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, main.mal, &dialog, &nameBox));
  EXPECT_EQ(Text(nameBox), L"") << "a name proposed before any was confirmed";
  SetText(nameBox, L"mal.txt");
  ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, IDOK));
  EXPECT_EQ(Text(main.mal), malPath);

  // Xml: the same open dialog proposes the name confirmed through Mal; confirmed
  // unchanged, it goes into Xml, and Mal keeps what was typed into it meanwhile.
  SetText(main.mal, L"for h\u00e5nd.txt");
  ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, main.xml, &dialog, &nameBox));
  EXPECT_EQ(Text(nameBox), malPath);
  ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, IDOK));
  EXPECT_EQ(Text(main.xml), malPath);
  EXPECT_EQ(Text(main.mal), L"for h\u00e5nd.txt");

  // The open dialog takes the name of no file, as typed.
  ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, main.mal, &dialog, &nameBox));
  SetText(nameBox, L"ny");
  ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, IDOK));
  EXPECT_EQ(Text(main.mal), (data / L"ny").wstring());

  // Printer: the save dialog proposes none of the open dialog's names, takes an existing
  // file without a question and leaves it untouched.
  ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, main.printer, &dialog, &nameBox));
  EXPECT_EQ(Text(nameBox), L"") << "the save dialog proposes the open dialog's name";
  SetText(nameBox, L"ut.prn");
  ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, IDOK));
  EXPECT_EQ(Text(main.printer), prnPath);
  EXPECT_EQ(Read(data / L"ut.prn"), "gammel");

  // Its own last name is proposed next time; a name without an extension is taken as typed.
  ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, main.printer, &dialog, &nameBox));
  EXPECT_EQ(Text(nameBox), prnPath);
  SetText(nameBox, L"utfil");
  ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, IDOK));
  EXPECT_EQ(Text(main.printer), (data / L"utfil").wstring());
  EXPECT_FALSE(fs::exists(data / L"utfil")) << "choosing a file in the save dialog made it";

  // Cancelling leaves the field with the text typed into it.
  const struct {
    const char* name;
    HWND field;
    UINT how;
  } cancels[] = {
      {"Mal, Cancel", main.mal, IDCANCEL},
      {"Printer, close box", main.printer, SC_CLOSE},
  };
  for (const auto& c : cancels) {
    SCOPED_TRACE(c.name);
    SetText(c.field, L"skrevet.txt");
    ASSERT_NO_FATAL_FAILURE(OpenBrowseDialog(tandrel, main, c.field, &dialog, &nameBox));
    SetText(nameBox, L"mal.txt");
    ASSERT_NO_FATAL_FAILURE(CloseFileDialog(main, dialog, c.how));
    EXPECT_EQ(Text(c.field), L"skrevet.txt");
  }

  // Browsing stores nothing.
  EXPECT_EQ(Read(Ini()), kVariabler);
  Click(main.avslutt);
  EXPECT_EQ(tandrel.WaitForExit(), DWORD{0});
}

}  // namespace
}  // namespace tandrel::e2e

int main(int argc, char** argv) {
  // The driver reads the windows in the display's own pixels, whatever its density.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: e2e-tests [gtest options] Tandrel.exe [dots per inch]\n");
    return 2;
  }
  tandrel::e2e::TandrelExe() = tandrel::e2e::FromBuildPath(argv[1]);
  if (argc == 3) {
    tandrel::e2e::ExpectedDpi() = std::atoi(argv[2]);
  }
  return RUN_ALL_TESTS();
}
