/*
 * Drives the form without a real window: each test sets up files in a temporary folder and texts
 * in a fake view, calls a handler, then reads back the view's fields, its recorded events and the
 * files on disk. FormTest holds that setup, and the creation, browsing and generation tests build
 * on it. In the generation tests the view also notes the file contents at each event, so one list
 * of strings proves the order of pointer, storing, writing and message. The last tests run plain
 * lambdas through CallGuarded, which turns a handler's exception into the text of the error box.
 */
#include "ui/tandrel_form.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "fake_form_view.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"
#include "ui/handler_guard.h"

namespace tandrel::test {
namespace {

#ifdef _WIN32
const std::u16string kExeName = u"gen.exe";
#else
const std::u16string kExeName = u"gen";
#endif

// A program "installed" in a temporary folder: its executable path (the file itself is not
// needed), the settings file beside it and a view standing in for the window.
class FormTest : public testing::Test {
 protected:
  // The members are initialised in this order: the two paths are made from dir, and form works on
  // view through every later call, so dir and view must be declared before their users.
  TempDir dir;
  std::u16string exePath = dir.File(kExeName);
  std::u16string iniPath = dir.File(u"gen.ini");
  FakeFormView view;
  TTandrelForm form{view, exePath};

  // Opens the settings file anew on each call, so it reports what is on disk at that moment. The
  // default "<missing>" tells an absent key from one stored with an empty value.
  std::u16string StoredPath(const std::u16string& key) const {
    return TIniFile(iniPath).ReadString(u"Program", key, u"<missing>");
  }
};

// --- Creation -------------------------------------------------------------------------

struct CreationCase {
  const char* name;
  std::optional<std::string> settingsFile;  // nothing: no settings file at all
  std::u16string mal, xml, printer;
};

// Makes GoogleTest print the case's name in a failure message instead of the struct's raw
// contents.
void PrintTo(const CreationCase& c, std::ostream* os) {
  *os << c.name;
}

class FormCreateTest : public FormTest, public testing::WithParamInterface<CreationCase> {};

TEST_P(FormCreateTest, FillsTheFieldsFromTheSettingsFile) {
  const CreationCase& c = GetParam();
  if (c.settingsFile) {
    // The settings must be on disk before FormCreate, which reads them. With no value the file is
    // not made at all, which differs from an empty file in the check of Exists below.
    WriteBytes(iniPath, *c.settingsFile);
  }
  form.FormCreate();
  EXPECT_EQ(view.fields[PathField::Mal], c.mal);
  EXPECT_EQ(view.fields[PathField::Xml], c.xml);
  EXPECT_EQ(view.fields[PathField::Printer], c.printer);
  // Creating the window writes nothing: a missing settings file stays missing.
  EXPECT_EQ(Exists(iniPath), c.settingsFile.has_value());
  // Filling the fields causes no pointer change and no message.
  EXPECT_TRUE(view.seen.empty());
}

// The last argument turns the case name into the test name, so names must be unique and made of
// letters and digits. KeysOfAnotherSection has the right keys under [Variabler] and expects empty
// fields: only [Program] counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormCreateTest,
    testing::Values(
        CreationCase{"AllThree",
                     "[Program]\r\nMal=C:\\Maler\\brev.txt\r\nXml=data.xml\r\n"
                     "Printer=ut fil.txt\r\n",
                     u"C:\\Maler\\brev.txt", u"data.xml", u"ut fil.txt"},
        CreationCase{"NoSettingsFile", std::nullopt, u"", u"", u""},
        CreationCase{"OnlyMal", "[Program]\r\nMal=mal.txt\r\n", u"mal.txt", u"", u""},
        CreationCase{"KeysOfAnotherSection", "[Variabler]\r\nMal=x\r\nXml=y\r\n", u"", u"", u""},
        CreationCase{"EmptyValues", "[Program]\r\nMal=\r\nXml=\r\nPrinter=\r\n", u"", u"", u""}),
    [](const testing::TestParamInfo<CreationCase>& p) { return p.param.name; });

// --- Browsing -------------------------------------------------------------------------

enum class Dialog { Open, Save };

struct BrowseCase {
  const char* name;
  // A pointer to member, so that one test body serves all three buttons; it is called as
  // (form.*handler)().
  void (TTandrelForm::*handler)();
  Dialog dialog;
  PathField field;
};

void PrintTo(const BrowseCase& c, std::ostream* os) {
  *os << c.name;
}

class BrowseTest : public FormTest, public testing::WithParamInterface<BrowseCase> {
 protected:
  void SetUp() override {
    // Three different texts, so that a handler writing to the wrong field, or to more than one,
    // shows up in the comparison.
    view.fields = {{PathField::Mal, u"typed mal"},
                   {PathField::Xml, u"typed xml"},
                   {PathField::Printer, u"typed printer"}};
  }
  // Queues the reply for the kind of dialog the case expects, and must run before the handler. An
  // empty optional stands for a cancelled dialog.
  void Answer(std::optional<std::u16string> answer) {
    (GetParam().dialog == Dialog::Open ? view.openAnswers : view.saveAnswers)
        .push_back(std::move(answer));
  }
  const std::vector<std::u16string>& FoldersOfItsDialog() const {
    return GetParam().dialog == Dialog::Open ? view.openDialogFolders : view.saveDialogFolders;
  }
  const std::vector<std::u16string>& FoldersOfTheOtherDialog() const {
    return GetParam().dialog == Dialog::Open ? view.saveDialogFolders : view.openDialogFolders;
  }
};

TEST_P(BrowseTest, ConfirmedPathReplacesOnlyItsField) {
  const BrowseCase& c = GetParam();
  // A copy, not a reference: the handler changes view.fields, and the loop below needs the old
  // texts.
  const auto before = view.fields;
  const std::u16string picked = dir.File(u"Data") + u"/valgt fil.txt";
  Answer(picked);
  (form.*c.handler)();

  for (const auto& [field, text] : before) {
    EXPECT_EQ(view.fields[field], field == c.field ? picked : text);
  }
  // ASSERT rather than EXPECT, because the next line indexes the first element.
  ASSERT_EQ(FoldersOfItsDialog().size(), 1u);
  EXPECT_EQ(FoldersOfItsDialog()[0], dir.File(u"Data"));
  EXPECT_TRUE(FoldersOfTheOtherDialog().empty());
  // Browsing stores nothing and touches no file.
  EXPECT_FALSE(Exists(iniPath));
  EXPECT_FALSE(Exists(picked));
}

// Cancelling must differ from picking an empty path: the field keeps its text, though the dialog
// did open once.
TEST_P(BrowseTest, CancelledDialogKeepsTypedText) {
  const auto before = view.fields;
  Answer(std::nullopt);
  (form.*GetParam().handler)();
  EXPECT_EQ(view.fields, before);
  EXPECT_EQ(FoldersOfItsDialog().size(), 1u);
  EXPECT_TRUE(view.seen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, BrowseTest,
    testing::Values(BrowseCase{"Mal", &TTandrelForm::MalButtonClick, Dialog::Open, PathField::Mal},
                    BrowseCase{"Xml", &TTandrelForm::XmlButtonClick, Dialog::Open, PathField::Xml},
                    BrowseCase{"Printer", &TTandrelForm::PrinterButtonClick, Dialog::Save,
                               PathField::Printer}),
    [](const testing::TestParamInfo<BrowseCase>& p) { return p.param.name; });

struct DataFolderCase {
  std::u16string executable;
  std::u16string dataFolder;
};

void PrintTo(const DataFolderCase& c, std::ostream* os) {
  *os << Utf16ToUtf8(c.executable);
}

class DataFolderTest : public testing::TestWithParam<DataFolderCase> {};

// The folder comes from the executable's path alone: it need not exist and is not checked.
TEST_P(DataFolderTest, DialogsOpenInDataBesideTheExecutable) {
  FakeFormView view;
  TTandrelForm form(view, GetParam().executable);
  form.MalButtonClick();
  form.XmlButtonClick();
  form.PrinterButtonClick();
  // Two equal entries, one for Mal and one for Xml, which both use the open dialog; Printer alone
  // uses the save dialog.
  const std::vector<std::u16string> expected(2, GetParam().dataFolder);
  EXPECT_EQ(view.openDialogFolders, expected);
  EXPECT_EQ(view.saveDialogFolders, std::vector<std::u16string>{GetParam().dataFolder});
}

// The program's file name is replaced by Data. A program in the root gives D:\Data with a single
// separator, and the dot in the folder v1.2 is not taken for a file extension.
const DataFolderCase kDataFolderCases[] = {
#ifdef _WIN32
    {u"C:\\Tools\\gen.exe", u"C:\\Tools\\Data"},
    {u"D:\\gen.exe", u"D:\\Data"},
    {u"\\\\srv\\del\\v1.2\\Tandrel.exe", u"\\\\srv\\del\\v1.2\\Data"},
#else
    {u"/opt/x/gen", u"/opt/x/Data"},
    {u"/gen", u"/Data"},
    {u"/opt/v1.2/Tandrel", u"/opt/v1.2/Data"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Executables, DataFolderTest, testing::ValuesIn(kDataFolderCases));

// --- The generation run ---------------------------------------------------------------

class RunTest : public FormTest {
 protected:
  std::u16string mal = dir.File(u"mal.txt");
  std::u16string xml = dir.File(u"data.xml");
  std::u16string printer = dir.File(u"ut.txt");

  void SetUp() override {
    WriteBytes(mal, "Hei [Navn]!");
    WriteBytes(xml, "<data><variable name=\"Navn\">Kari</variable></data>");
    // FormCreate comes first because it fills the fields from the settings file; without one they
    // become empty, so the paths set before it would be lost.
    form.FormCreate();
    view.fields = {{PathField::Mal, mal}, {PathField::Xml, xml}, {PathField::Printer, printer}};
    // At every pointer change and message: what the settings file and the printer file hold.
    view.observe = [this] {
      // Evaluated at the moment of each event, not at the end of the test, which is what makes the
      // order of storing and writing visible in view.seen.
      return "stored Mal=" + Utf16ToUtf8(StoredPath(u"Mal")) + ", printer file " +
             (Exists(printer) ? "\"" + ReadBytes(printer) + "\"" : "absent");
    };
  }
  std::string Stored(const std::u16string& path) const { return "stored Mal=" + Utf16ToUtf8(path); }
};

// At the hourglass nothing is stored or written yet. When the pointer returns, both the path and
// the finished file are there, and the message comes last, with the pointer already normal.
TEST_F(RunTest, PointerPathsFileThenMessage) {
  form.GenererBtnClick();
  const std::string stored = Stored(mal);
  EXPECT_EQ(view.seen, (std::vector<std::string>{
                           "cursor hourglass | stored Mal=<missing>, printer file absent",
                           "cursor default | " + stored + ", printer file \"Hei Kari!\"",
                           "message Printerfil generert! (pointer normal) | " + stored +
                               ", printer file \"Hei Kari!\""}));
  EXPECT_EQ(StoredPath(u"Xml"), xml);
  EXPECT_EQ(StoredPath(u"Printer"), printer);
}

TEST_F(RunTest, UsesTheFieldTextsAsTheyStandAtTheClick) {
  const std::u16string other = dir.File(u"annen.txt");
  view.fields[PathField::Printer] = other;
  form.GenererBtnClick();
  EXPECT_EQ(ReadBytes(other), "Hei Kari!");
  EXPECT_FALSE(Exists(printer));
  EXPECT_EQ(StoredPath(u"Printer"), other);
}

TEST_F(RunTest, FailedRunRestoresPointerShowsNoMessageAndLeavesTheHandler) {
  const std::u16string missing = dir.File(u"finnes ikke.txt");
  view.fields[PathField::Mal] = missing;

  std::u16string shown;
  bool errorShown = false;
  // The guard stands where the window's event handling would, so the exception ends here and the
  // test can look at the state it left.
  CallGuarded([&] { form.GenererBtnClick(); },
              [&](const std::u16string& text) {
                errorShown = true;
                shown = text;
              });

  ASSERT_TRUE(errorShown);
  // The final period is added by the guard; GuardTest has the cases for that rule.
  EXPECT_EQ(shown, u"The specified file was not found.");
  EXPECT_EQ(view.seen, (std::vector<std::string>{
                           "cursor hourglass | stored Mal=<missing>, printer file absent",
                           "cursor default | " + Stored(missing) + ", printer file absent"}));
  // The paths were stored before the failure and stay stored; the fields are unchanged.
  EXPECT_EQ(StoredPath(u"Xml"), xml);
  EXPECT_EQ(StoredPath(u"Printer"), printer);
  EXPECT_EQ(view.fields[PathField::Mal], missing);

  // The window goes on: the next run starts afresh and succeeds.
  view.fields[PathField::Mal] = mal;
  // Drops the two events of the failed run, so that the count below covers the second run alone:
  // hourglass, default pointer, message.
  view.seen.clear();
  form.GenererBtnClick();
  EXPECT_EQ(ReadBytes(printer), "Hei Kari!");
  ASSERT_EQ(view.seen.size(), 3u);
  // rfind with position 0 can match only at the start, so the result 0 means the entry begins with
  // this text.
  EXPECT_EQ(view.seen.back().rfind("message Printerfil generert! (pointer normal)", 0), 0u);
}

TEST_F(RunTest, StrengInTheSettingsFileRefusesAMisspeltPlaceholderInTheErrorBox) {
  // Written after SetUp has called FormCreate, so Streng takes effect at the click and not only
  // when the form is created.
  WriteBytes(iniPath, "[Program]\r\nStreng=1\r\n");
  WriteBytes(mal, "Hei [Navn]! Hilsen [Avsnder]");
  std::u16string shown;
  CallGuarded([&] { form.GenererBtnClick(); }, [&](const std::u16string& text) { shown = text; });
  // The text already ends in a period, so the guard adds none.
  EXPECT_EQ(shown, u"Printerfilen er ikke skrevet: [Avsnder] p\u00e5 linje 1 har ingen verdi.");
  EXPECT_FALSE(Exists(printer));
  EXPECT_EQ(StoredPath(u"Mal"), mal);
  EXPECT_EQ(StoredPath(u"Printer"), printer);
  EXPECT_FALSE(view.busy);
}

// Called without the guard, so that the exception's type can be checked and not just its text. The
// folder "mangler" is never made, which is why the printer file cannot be created.
TEST_F(RunTest, FailureLeavesTheHandlerAsItsPlatformException) {
  view.fields[PathField::Printer] = dir.File(u"mangler") + u"/ut.txt";
  EXPECT_THROW(form.GenererBtnClick(), EDirectoryNotFoundException);
  EXPECT_FALSE(view.busy);
}

// --- The guard around handlers --------------------------------------------------------

class EStopp : public EAbort {
 public:
  using EAbort::EAbort;
};

struct GuardCase {
  const char* name;
  std::function<void()> handler;
  std::optional<std::u16string> shown;  // nothing: no error box
};

void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name;
}

class GuardTest : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardTest, ShowsWhatTheErrorBoxShows) {
  // A list rather than a single string: it tells no box at all from a box with empty text, and
  // would also reveal a box shown twice.
  std::vector<std::u16string> shown;
  CallGuarded(GetParam().handler, [&](const std::u16string& text) { shown.push_back(text); });
  if (GetParam().shown) {
    EXPECT_EQ(shown, std::vector<std::u16string>{*GetParam().shown});
  } else {
    EXPECT_TRUE(shown.empty());
  }
}

// A period is added unless the text is empty or ends in a period or an exclamation mark, so "Hva?"
// becomes "Hva?." while "Stopp!" stays. EAbort and types derived from it show nothing, and even a
// thrown int gets a text.
INSTANTIATE_TEST_SUITE_P(
    Failures, GuardTest,
    testing::Values(
        GuardCase{"NoFailure", [] {}, std::nullopt},
        GuardCase{"Abort", [] { throw EAbort(u"stille"); }, std::nullopt},
        GuardCase{"DerivedFromAbort", [] { throw EStopp(u"stille"); }, std::nullopt},
        GuardCase{"EndsInLetter",
                  [] { throw EFileNotFoundException(u"The specified file was not found"); },
                  u"The specified file was not found."},
        GuardCase{"EndsInQuestionMark", [] { throw Exception(u"Hva?"); }, u"Hva?."},
        GuardCase{"EndsInExclamationMark", [] { throw Exception(u"Stopp!"); }, u"Stopp!"},
        GuardCase{"EndsInPeriod", [] { throw Exception(u"Ferdig."); }, u"Ferdig."},
        GuardCase{"Empty", [] { throw Exception(u""); }, u""},
        GuardCase{"StandardLibrary", [] { throw std::runtime_error("vector too long"); },
                  u"vector too long."},
        GuardCase{"OutOfMemory", [] { throw std::bad_alloc(); }, u"Out of memory."},
        GuardCase{"NotAnException", [] { throw 42; }, u"Unknown exception."}),
    [](const testing::TestParamInfo<GuardCase>& p) { return p.param.name; });

// Checked at compile time, with a handler and a display that are not noexcept themselves, so the
// promise comes from CallGuarded and not from its arguments.
static_assert(noexcept(CallGuarded([] {}, [](const std::u16string&) {})));

// The box itself failing is swallowed too (CallGuarded is noexcept, so a failure that
// escaped would end the program), after the box was asked to show the handler's failure.
TEST(GuardTest, FailingErrorDisplayIsAskedAndDoesNotEscape) {
  std::vector<std::u16string> shown;
  CallGuarded([] { throw Exception(u"feil"); },
              [&shown](const std::u16string& text) {
                // Recorded before the throw, so the list proves that the display was reached with
                // the finished text "feil.".
                shown.push_back(text);
                throw std::runtime_error("box");
              });
  EXPECT_EQ(shown, std::vector<std::u16string>{u"feil."});
}

}  // namespace
}  // namespace tandrel::test
