// The preview window's behaviour behind both toolkits' windows: the label of the three fields
// filled into memory, paging, zoom and the notes under the label.
#include "ui/preview_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fake_form_view.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"
#include "ui/handler_guard.h"
#include "ui/tandrel_form.h"

namespace tandrel::test {
namespace {

#ifdef _WIN32
const std::u16string kExeName = u"gen.exe";
#else
const std::u16string kExeName = u"gen";
#endif

// A ZPL label print-width dots wide and label-length dots long, with a line of text filled
// from the placeholder.
std::string Label(int width, int length, const std::string& field) {
  return "^XA\r\n^PW" + std::to_string(width) + "\r\n^LL" + std::to_string(length) +
         "\r\n^FO10,10^A0N,30,30^FD" + field + "^FS\r\n^XZ\r\n";
}

// The sizes of the labels a preview shows, paging from the first to the last.
std::vector<std::pair<int, int>> SizesPagedThrough(PreviewForm& preview) {
  std::vector<std::pair<int, int>> sizes;
  while (preview.HasPrevious()) {
    preview.PreviousClick();
  }
  for (;;) {
    const LabelPicture* label = preview.CurrentLabel();
    if (label == nullptr) {
      break;
    }
    sizes.emplace_back(label->width, label->height);
    if (!preview.HasNext()) {
      break;
    }
    preview.NextClick();
  }
  return sizes;
}

std::vector<std::string> Notes(const PreviewForm& preview) {
  std::vector<std::string> notes;
  for (const std::u16string& note : preview.Notes()) {
    notes.push_back(Utf16ToUtf8(note));
  }
  return notes;
}

// A program in a temporary folder with its settings file, and the window's fields naming a
// template, a data file and a printer file that the preview must never write.
class PreviewTest : public testing::Test {
 protected:
  TempDir dir;
  std::u16string exePath = dir.File(kExeName);
  std::u16string iniPath = dir.File(u"gen.ini");
  std::u16string mal = dir.File(u"etikett.zpl");
  std::u16string xml = dir.File(u"ordre.xml");
  std::u16string printer = dir.File(u"ut.prn");
  FakeFormView view;
  TTandrelForm form{view, exePath};
  PreviewForm preview;

  void SetUp() override {
    WriteBytes(iniPath, "[Program]\r\nMal=lagret.zpl\r\n[Variabler]\r\nFirma=Tandrel AS\r\n");
    WriteBytes(xml, "<ordre><variable name=\"Kunde\">Kari Nordmann</variable></ordre>");
    form.FormCreate();
    view.fields = {{PathField::Mal, mal}, {PathField::Xml, xml}, {PathField::Printer, printer}};
  }
};

TEST_F(PreviewTest, ShowsTheLabelsOfTheFieldsWithoutWritingAnything) {
  WriteBytes(mal,
             Label(400, 300, "[Kunde]") + Label(500, 200, "[Firma]") + Label(600, 100, "[Kunde]"));
  const std::string settingsBefore = ReadBytes(iniPath);

  form.UpdatePreview(preview);

  EXPECT_EQ(SizesPagedThrough(preview),
            (std::vector<std::pair<int, int>>{{400, 300}, {500, 200}, {600, 100}}));
  EXPECT_TRUE(preview.Notes().empty()) << testing::PrintToString(Notes(preview));
  EXPECT_FALSE(Exists(printer));
  EXPECT_EQ(ReadBytes(iniPath), settingsBefore);
  EXPECT_EQ(FolderNames(dir.Path()),
            (std::set<std::string>{"etikett.zpl", "gen.ini", "ordre.xml"}));
  // Nothing was shown in the main window either: no pointer, no message.
  EXPECT_TRUE(view.seen.empty());
}

TEST_F(PreviewTest, PagesThroughTheLabelsAndStopsAtBothEnds) {
  WriteBytes(mal, Label(100, 50, "a") + Label(200, 50, "b") + Label(300, 50, "c"));
  form.UpdatePreview(preview);

  struct Step {
    void (PreviewForm::*click)();
    const char* page;
    int width;
    bool hasPrevious, hasNext;
  };
  const Step steps[] = {
      {nullptr, "Etikett 1 av 3", 100, false, true},
      {&PreviewForm::PreviousClick, "Etikett 1 av 3", 100, false, true},
      {&PreviewForm::NextClick, "Etikett 2 av 3", 200, true, true},
      {&PreviewForm::NextClick, "Etikett 3 av 3", 300, true, false},
      {&PreviewForm::NextClick, "Etikett 3 av 3", 300, true, false},
      {&PreviewForm::PreviousClick, "Etikett 2 av 3", 200, true, true},
  };
  for (const Step& step : steps) {
    if (step.click != nullptr) {
      (preview.*step.click)();
    }
    SCOPED_TRACE(step.page);
    EXPECT_EQ(Utf16ToUtf8(preview.PageText()), step.page);
    ASSERT_NE(preview.CurrentLabel(), nullptr) << testing::PrintToString(Notes(preview));
    EXPECT_EQ(preview.CurrentLabel()->width, step.width);
    EXPECT_EQ(preview.HasPrevious(), step.hasPrevious);
    EXPECT_EQ(preview.HasNext(), step.hasNext);
  }
}

TEST_F(PreviewTest, AnUpdateKeepsTheLabelInViewWhereTheFileStillHasIt) {
  WriteBytes(mal, Label(100, 50, "a") + Label(200, 50, "b") + Label(300, 50, "c"));
  form.UpdatePreview(preview);
  preview.NextClick();
  preview.NextClick();

  WriteBytes(mal, Label(110, 50, "a") + Label(210, 50, "b") + Label(310, 50, "c"));
  form.UpdatePreview(preview);
  EXPECT_EQ(Utf16ToUtf8(preview.PageText()), "Etikett 3 av 3");
  EXPECT_EQ(preview.CurrentLabel()->width, 310);

  WriteBytes(mal, Label(120, 50, "a"));
  form.UpdatePreview(preview);
  EXPECT_EQ(Utf16ToUtf8(preview.PageText()), "Etikett 1 av 1");
  EXPECT_EQ(preview.CurrentLabel()->width, 120);
}

TEST_F(PreviewTest, FollowsTheFieldsAsTheyStandNotTheStoredPaths) {
  WriteBytes(mal, Label(400, 300, "[Kunde]"));
  const std::u16string other = dir.File(u"annen.zpl");
  WriteBytes(other, Label(700, 100, "[Kunde]"));
  form.UpdatePreview(preview);
  EXPECT_EQ(preview.CurrentLabel()->width, 400);
  view.fields[PathField::Mal] = other;
  form.UpdatePreview(preview);
  EXPECT_EQ(preview.CurrentLabel()->width, 700);
}

TEST_F(PreviewTest, TheWarningsOfTheRunStandUnderTheLabel) {
  WriteBytes(mal, Label(400, 300, "[Kunde] [Mangler]"));
  form.UpdatePreview(preview);
  ASSERT_NE(preview.CurrentLabel(), nullptr) << testing::PrintToString(Notes(preview));
  const std::vector<std::string> notes = Notes(preview);
  EXPECT_NE(std::find(notes.begin(), notes.end(),
                      "[Mangler] p\xC3\xA5 linje 4 har ingen verdi og er fjernet"),
            notes.end())
      << testing::PrintToString(notes);
}

TEST_F(PreviewTest, AValueThatRunsOffTheLabelIsWarnedOfUnderIt) {
  // 100 dots wide: "Kari Nordmann" in 30-dot letters from dot 10 ends past the print width.
  WriteBytes(mal, Label(100, 300, "[Kunde]"));
  form.UpdatePreview(preview);
  ASSERT_NE(preview.CurrentLabel(), nullptr) << testing::PrintToString(Notes(preview));
  const std::vector<std::string> notes = Notes(preview);
  ASSERT_EQ(notes.size(), 1u) << testing::PrintToString(notes);
  EXPECT_EQ(
      notes.front().rfind("Verdien av [Kunde] p\xC3\xA5 malens linje 4 f\xC3\xA5r ikke plass: "
                          "feltet g\xC3\xA5r ",
                          0),
      0u)
      << notes.front();
  EXPECT_NE(notes.front().find("forbi utskriftsbredden (^PW)"), std::string::npos) << notes.front();

  // The same value on a label wide enough gives no such warning.
  WriteBytes(mal, Label(800, 300, "[Kunde]"));
  form.UpdatePreview(preview);
  EXPECT_TRUE(preview.Notes().empty()) << testing::PrintToString(Notes(preview));
}

TEST_F(PreviewTest, CommandsNotDrawnAreNamedWithTheirCount) {
  WriteBytes(mal, "^XA\r\n^PW400\r\n^LL300\r\n^MD5\r\n^MD8\r\n^XZ\r\n");
  form.UpdatePreview(preview);
  ASSERT_NE(preview.CurrentLabel(), nullptr) << testing::PrintToString(Notes(preview));
  const std::vector<std::string> notes = Notes(preview);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().rfind("Ikke tegnet: ", 0), 0u) << notes.back();
  EXPECT_NE(notes.back().find("^MD (2)"), std::string::npos) << notes.back();
}

// A run or a drawing that fails shows the message the error box would show, and no label.
struct FailureCase {
  const char* name;
  std::string settings;
  std::string templateBytes;
  bool dataMissing;
  std::string expected;  // the start of the first note
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class PreviewFailureTest : public PreviewTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewFailureTest, ShowsTheMessageAndNoLabel) {
  const FailureCase& c = GetParam();
  // A label shown before: after the failure it must not stay as if it were the new one.
  WriteBytes(mal, Label(400, 300, "[Kunde]"));
  form.UpdatePreview(preview);
  ASSERT_NE(preview.CurrentLabel(), nullptr) << testing::PrintToString(Notes(preview));

  WriteBytes(iniPath, c.settings);

  WriteBytes(mal, c.templateBytes);
  if (c.dataMissing) {
    view.fields[PathField::Xml] = dir.File(u"finnes ikke.xml");
  }
  form.UpdatePreview(preview);

  EXPECT_EQ(preview.CurrentLabel(), nullptr);
  EXPECT_EQ(Utf16ToUtf8(preview.PageText()), "Ingen etikett");
  ASSERT_FALSE(preview.Notes().empty());
  EXPECT_EQ(Notes(preview).front().rfind(c.expected, 0), 0u) << Notes(preview).front();
  EXPECT_FALSE(Exists(printer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewFailureTest,
    testing::Values(
        FailureCase{"DataFileMissing", "", Label(400, 300, "[Kunde]"), true,
                    "The specified file was not found."},
        FailureCase{"RefusedUnderStreng", "[Program]\r\nStreng=1\r\n",
                    Label(400, 300, "[Kunde] [Avsnder]"), false,
                    "Printerfilen er ikke skrevet: [Avsnder] p\xC3\xA5 linje 4 har ingen verdi."},
        FailureCase{"NotZpl", "", "N\r\nA50,50,0,3,1,1,N,\"[Kunde]\"\r\nP1\r\n", false,
                    "Printerfilen er ikke ZPL"},
        FailureCase{"LabelSizeNotASize", "[Program]\r\nEtikett=stor\r\n",
                    Label(400, 300, "[Kunde]"), false, "Etikett \xC2\xABstor\xC2\xBB"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(PreviewTest, TheFormUpdatesThePreviewAfterEveryRunOfGenerer) {
  WriteBytes(mal, Label(400, 300, "[Kunde]"));
  int updates = 0;
  form.SetAfterRun([&] { ++updates; });

  form.GenererBtnClick();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(ReadBytes(printer).rfind("^XA", 0), 0u);

  // A failed run too, and its failure still reaches the error box.
  view.fields[PathField::Xml] = dir.File(u"finnes ikke.xml");
  std::u16string shown;
  CallGuarded([&] { form.GenererBtnClick(); }, [&](const std::u16string& text) { shown = text; });
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(shown, u"The specified file was not found.");
}

// --- Zoom -------------------------------------------------------------------------------

TEST(PreviewZoomTest, TheButtonSwitchesBetweenFittedAndOneToOne) {
  PreviewForm preview;
  EXPECT_EQ(preview.Zoom(), PreviewZoom::kFit);
  EXPECT_EQ(Utf16ToUtf8(preview.ZoomButtonText()), "1:1");
  preview.ZoomClick();
  EXPECT_EQ(preview.Zoom(), PreviewZoom::kOneToOne);
  EXPECT_EQ(Utf16ToUtf8(preview.ZoomButtonText()), "Tilpass");
  preview.ZoomClick();
  EXPECT_EQ(preview.Zoom(), PreviewZoom::kFit);
}

struct DrawnSizeCase {
  int width, height;
  PreviewZoom zoom;
  PictureSize area;
  PictureSize drawn;
};

class DrawnSizeTest : public testing::TestWithParam<DrawnSizeCase> {};

TEST_P(DrawnSizeTest, FitsTheWholeLabelKeepingItsProportionsOrShowsItDotForPixel) {
  const DrawnSizeCase& c = GetParam();
  const PictureSize drawn = DrawnSize(c.width, c.height, c.zoom, c.area);
  EXPECT_EQ(drawn.width, c.drawn.width);
  EXPECT_EQ(drawn.height, c.drawn.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawnSizeTest,
                         testing::Values(
                             // A 4x6-inch label at 8 dots/mm in a tall window: the height decides.
                             DrawnSizeCase{812, 1218, PreviewZoom::kFit, {500, 600}, {400, 600}},
                             // In a wide window the width decides.
                             DrawnSizeCase{800, 600, PreviewZoom::kFit, {400, 900}, {400, 300}},
                             // A small label grows to the window.
                             DrawnSizeCase{100, 50, PreviewZoom::kFit, {400, 400}, {400, 200}},
                             // Never less than a pixel, even in a window of no size.
                             DrawnSizeCase{800, 600, PreviewZoom::kFit, {0, 0}, {1, 1}},
                             // One to one: the label's own size, whatever the window.
                             DrawnSizeCase{
                                 812, 1218, PreviewZoom::kOneToOne, {500, 600}, {812, 1218}}));

}  // namespace
}  // namespace tandrel::test
