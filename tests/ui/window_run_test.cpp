/*
 * Drives GenerationRun against real files in a temporary folder and checks the printer file's
 * bytes, the stored paths, the failure text and the order of what the user is shown. The fixture
 * lays down a template and an XML file; a test then overwrites settings, template or data and
 * calls the run, mostly through Run, which turns a thrown Exception into a value to compare. The
 * feedback object looks at the disk while the run is calling it, which ties file writes to visible
 * steps. The tests rewrite the settings file under a living TIniFile and count on its current
 * contents being seen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/short_date.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"
#include "ui/window_run.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Records what the user would see, together with the state of the files at that moment.
class RecordingFeedback : public RunFeedback {
 public:
  RecordingFeedback(std::u16string ini, std::u16string printer)
      : ini_(std::move(ini)), printer_(std::move(printer)) {}

  void SetBusy(bool busy) override {
    events.push_back(busy ? "wait pointer" : "default pointer");
    if (busy) {
      iniExistedAtStart = test::Exists(ini_);
    }
  }
  void ShowMessage(const std::u16string& text) override {
    events.push_back("message");
    message = text;
    printerExistedAtMessage = test::Exists(printer_);
  }

  // Never cleared: a feedback object used for several runs would hold the events of all of them,
  // so tests that compare the list make a new one for each run.
  std::vector<std::string> events;
  std::u16string message;
  // Both flags start at the value their tests reject, so a run that never calls back fails the
  // check instead of passing it by default.
  bool iniExistedAtStart = true;
  bool printerExistedAtMessage = false;

 private:
  std::u16string ini_;
  std::u16string printer_;
};

class GenerationRunTest : public testing::Test {
 protected:
  // ini_ takes its path from dir_, so dir_ must stay declared above it; members are built in that
  // order. The settings file itself is not created here.
  GenerationRunTest() : ini_(dir_.File(u"Tandrel.ini")) {
    paths_ = {dir_.File(u"etikett.zpl"), dir_.File(u"ordre.xml"), dir_.File(u"ut.prn")};
    // The data gives no value for [Sted], so a plain run removes it and leaves the space before
    // it, just ahead of ^FS.
    WriteBytes(paths_.Mal, "\xEF\xBB\xBF^FD[Kunde] [Sted]^FS");
    // The literal is split after \xA5 because a hex escape takes every hex digit that follows, and
    // the next letter, b, is one.
    WriteBytes(paths_.Xml,
               "\xEF\xBB\xBF<variable name=\"Kunde\">Bl\xC3\xA5"
               "b\xC3\xA6r AS</variable>");
  }

  // Runs and returns the failure's message, or nothing when the run succeeded.
  std::optional<std::u16string> Run(RecordingFeedback& feedback) {
    try {
      GenerationRun(paths_, ini_, feedback);
      return std::nullopt;
    } catch (const Exception& e) {
      return e.Message();
    }
  }

  std::u16string Stored(const char16_t* key) { return ini_.ReadString(u"Program", key, u""); }

  test::TempDir dir_;
  TIniFile ini_;
  GenerationPaths paths_;
};

// The settings file holds ø as the single byte F8 and the printer file must hold it as the UTF-8
// pair C3 B8. The key is written sted and the placeholder [Sted], so the match ignores case.
TEST_F(GenerationRunTest, StoresThePathsWritesTheFileAndShowsTheMessageAfterThePointer) {
  WriteBytes(dir_.File(u"Tandrel.ini"), "[Variabler]\r\nsted=Troms\xF8\r\n");
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
  EXPECT_EQ(Run(feedback), std::nullopt);
  EXPECT_EQ(ReadBytes(paths_.Printer),
            "^FDBl\xC3\xA5"
            "b\xC3\xA6r AS Troms\xC3\xB8^FS");
  // The pointer is restored before the message, so the wait pointer does not stay up while the
  // user reads it.
  EXPECT_EQ(feedback.events,
            (std::vector<std::string>{"wait pointer", "default pointer", "message"}));
  EXPECT_EQ(feedback.message, u"Printerfil generert!");
  EXPECT_TRUE(feedback.printerExistedAtMessage);
  EXPECT_EQ(Stored(u"Mal"), paths_.Mal);
  EXPECT_EQ(Stored(u"Xml"), paths_.Xml);
  EXPECT_EQ(Stored(u"Printer"), paths_.Printer);
}

// Only on request does the message list what a run warned of; the window is otherwise the same.
TEST_F(GenerationRunTest, VisAdvarslerListsTheRunsWarningsInTheMessage) {
  const std::u16string removed =
      u"Printerfil generert!\n\nAdvarsler:\n\u2022 [Sted] p\u00e5 linje 1 har ingen verdi og er "
      u"fjernet";
  const struct {
    const char* settings;
    const char* data;
    std::optional<std::u16string> message;  // none: the run fails
  } cases[] = {
      {"", "", u"Printerfil generert!"},
      {"[Program]\r\nVisAdvarsler=0\r\n", "", u"Printerfil generert!"},
      {"[Program]\r\nVisAdvarsler=1\r\n", "", removed},
      {"[Program]\r\nVisAdvarsler=1\r\n", "<variable name=\"Sted\">Molde</variable>",
       u"Printerfil generert!"},
      {"[Program]\r\nVisAdvarsler=1\r\n", "<variable name=\"Sted\">Ost &amp; kjeks</variable>",
       u"Printerfil generert!\n\nAdvarsler:\n\u2022 Verdien av [Sted] har XML-koder (entiteter som "
       u"&amp;, tegnreferanser eller CDATA) som skrives som de st\u00e5r: \u00abOst &amp; "
       u"kjeks\u00bb; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 tolke dem"},
      {"[Program]\r\nVisAdvarsler=ja\r\n", "", std::nullopt},
  };
  // Each round replaces the whole settings file, which also drops the paths the round before
  // stored.
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"Tandrel.ini"), c.settings);
    WriteBytes(paths_.Xml, std::string("<variable name=\"Kunde\">Firma AS</variable>") + c.data);
    RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
    const auto failure = Run(feedback);
    if (!c.message) {
      EXPECT_EQ(failure,
                u"VisAdvarsler \u00abja\u00bb i [Program] er ugyldig (bruk 1 for \u00e5 "
                u"vise advarslene etter en kj\u00f8ring eller 0)");
      continue;
    }
    EXPECT_EQ(failure, std::nullopt) << c.settings << c.data;
    EXPECT_EQ(feedback.message, *c.message) << c.settings << c.data;
  }
}

// Twelve warnings are listed and the rest counted: 14 - 12 = 2, which gives the closing "og 2
// til". The line feed after "advarsel 1" in the first check keeps advarsel 10 from matching.
TEST(SuccessMessageWithWarnings, ListsAFewAndCountsTheRest) {
  std::vector<std::u16string> warnings;
  for (int i = 1; i <= 14; ++i) {
    warnings.push_back(u"advarsel " + DecimalText(static_cast<std::size_t>(i)));
  }
  const std::u16string text = SuccessMessageWithWarnings(u"Printerfil generert!", warnings);
  EXPECT_TRUE(text.starts_with(u"Printerfil generert!\n\nAdvarsler:\n\u2022 advarsel 1\n"));
  EXPECT_TRUE(text.ends_with(u"\n\u2022 advarsel 12\n\u2026 og 2 til")) << Utf16ToUtf8(text);
}

// As an editor or an XML tool saves them: UTF-8 without a byte-order mark.
TEST_F(GenerationRunTest, ReadsTemplateAndDataSavedAsUtf8WithoutMark) {
  // The bytes C3 B8 must be read as one letter. Taken as two single-byte characters, they would
  // come out as four bytes and the comparison would fail.
  WriteBytes(paths_.Mal, "^FDR\xC3\xB8r til [Kunde]^FS");
  WriteBytes(paths_.Xml,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<variable name=\"Kunde\">Bl\xC3\xA5"
             "b\xC3\xA6r AS</variable>");
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
  EXPECT_EQ(Run(feedback), std::nullopt);
  EXPECT_EQ(ReadBytes(paths_.Printer),
            "^FDR\xC3\xB8r til Bl\xC3\xA5"
            "b\xC3\xA6r AS^FS");
}

TEST_F(GenerationRunTest, CreatesTheSettingsFileAtTheFirstRun) {
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
  EXPECT_EQ(Run(feedback), std::nullopt);
  // The file is absent when the wait pointer goes up and present afterwards, so the run itself
  // creates it when it stores the paths.
  EXPECT_FALSE(feedback.iniExistedAtStart);
  EXPECT_EQ(TIniFile(dir_.File(u"Tandrel.ini")).ReadString(u"Program", u"Printer", u""),
            paths_.Printer);
}

TEST_F(GenerationRunTest, FailuresKeepTheStoredPathsAndWriteNoPrinterFile) {
  const struct {
    const char* what;
    std::u16string GenerationPaths::*field;
    std::u16string path;
    std::u16string message;
  } cases[] = {
      {"empty template field", &GenerationPaths::Mal, u"", u"Invalid characters in path"},
      {"missing template", &GenerationPaths::Mal, dir_.File(u"mangler.zpl"),
       u"The specified file was not found"},
      {"XML data in a missing folder", &GenerationPaths::Xml, dir_.File(u"borte/ordre.xml"),
       u"The specified path was not found"},
      {"printer file in a missing folder", &GenerationPaths::Printer, dir_.File(u"borte/ut.prn"),
       u"The specified path was not found"},
  };
  for (const auto& c : cases) {
    GenerationPaths paths = paths_;
    paths.*c.field = c.path;
    RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths.Printer);
    try {
      GenerationRun(paths, ini_, feedback);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
    // The pointer is restored although the run throws, and no message follows.
    EXPECT_EQ(feedback.events, (std::vector<std::string>{"wait pointer", "default pointer"}))
        << c.what;
    // The new paths, the bad one included, are stored before the run fails, so the settings hold
    // what the run was given.
    EXPECT_EQ(Stored(u"Mal"), paths.Mal) << c.what;
    EXPECT_EQ(Stored(u"Xml"), paths.Xml) << c.what;
    EXPECT_EQ(Stored(u"Printer"), paths.Printer) << c.what;
    // In the first three cases the printer file's folder exists, so its absence shows that a
    // failed read leaves no output behind.
    EXPECT_FALSE(test::Exists(paths.Printer)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "borte")) << c.what;
  }
}

// With "Skriver" the printer file is written first and then sent; a printer that takes no
// job is the run's failure, and the printer file stays.
TEST_F(GenerationRunTest, APrinterThatRefusesTheJobFailsTheRunAfterThePrinterFileIsWritten) {
  // Nothing is expected to listen on port 1 of the loopback address, so the connection fails.
  // SkriverVent is a number of seconds.
  WriteBytes(dir_.File(u"Tandrel.ini"),
             "[Program]\r\nSkriver=tcp://127.0.0.1:1\r\nSkriverVent=5\r\n");
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
  const std::optional<std::u16string> message = Run(feedback);
  // The checks below dereference the optional, so the test must stop here if the run succeeded.
  ASSERT_TRUE(message);
  EXPECT_TRUE(
      message->starts_with(u"Skriveren \u00abtcp://127.0.0.1:1\u00bb tar ikke imot utskrift: "))
      << Utf16ToUtf8(*message);
  EXPECT_TRUE(message->ends_with(u"; ingenting er sendt")) << Utf16ToUtf8(*message);
  EXPECT_EQ(ReadBytes(paths_.Printer),
            "^FDBl\xC3\xA5"
            "b\xC3\xA6r AS ^FS");
  EXPECT_EQ(feedback.events, (std::vector<std::string>{"wait pointer", "default pointer"}));
}

TEST_F(GenerationRunTest, AnInvalidPrinterWaitIsAFailureBeforeAnythingIsWritten) {
  // The range is 1 to 86400, so 0 and 86401 lie just outside it; the others are not a number,
  // negative or not whole.
  for (const char* wait : {"abc", "0", "-5", "86401", "1.5"}) {
    WriteBytes(dir_.File(u"Tandrel.ini"),
               std::string("[Program]\r\nSkriver=Zebra\r\nSkriverVent=") + wait + "\r\n");
    RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
    EXPECT_EQ(Run(feedback), u"SkriverVent \u00ab" + Utf8ToUtf16(wait) +
                                 u"\u00bb i [Program] er ugyldig (bruk et antall sekunder fra 1 "
                                 u"til 86400)")
        << wait;
    EXPECT_FALSE(test::Exists(paths_.Printer)) << wait;
  }
}

// All three failures arise before the result is complete, so a run may not touch the printer file
// until the whole text is ready.
TEST_F(GenerationRunTest, AnInvalidUtf8TemplateALoopOrRunawayGrowthLeavesTheOldPrinterFileAlone) {
  WriteBytes(paths_.Printer, "forrige etikett");
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);

  // F8 cannot begin a character in UTF-8, and the byte-order mark has declared the file to be
  // UTF-8.
  WriteBytes(paths_.Mal, "\xEF\xBB\xBFR\xF8r");
  EXPECT_EQ(Run(feedback),
            u"No mapping for the Unicode character exists in the target multi-byte code page");
  EXPECT_EQ(ReadBytes(paths_.Printer), "forrige etikett");

  // [Kunde] gives "Hei [kunde]", whose placeholder names the same variable in other case, so
  // filling it in would never end. The message quotes the spelling in the value.
  WriteBytes(paths_.Mal, "[Kunde]");
  WriteBytes(paths_.Xml, "<variable name=\"Kunde\">Hei [kunde]</variable>");
  EXPECT_EQ(Run(feedback), u"Plassholderen [kunde] f\u00f8rer tilbake til seg selv");
  EXPECT_EQ(ReadBytes(paths_.Printer), "forrige etikett");

  // Values that double the text, level by level, up to 2^40 copies.
  std::string xml;
  // L0 becomes [L1][L1], L1 becomes [L2][L2], and so on to L39, which names the undefined L40. No
  // name leads back to itself, so the size limit has to stop this run, not the loop check.
  for (int level = 0; level < 40; ++level) {
    const std::string next = "[L" + std::to_string(level + 1) + "]";
    xml += "<variable name=\"L" + std::to_string(level) + "\">" + next + next + "</variable>";
  }
  WriteBytes(paths_.Mal, "[L0]");
  WriteBytes(paths_.Xml, xml);
  EXPECT_EQ(Run(feedback),
            u"Printerfilen er ikke skrevet: teksten vokste over 1 GiB under utfyllingen");
  EXPECT_EQ(ReadBytes(paths_.Printer), "forrige etikett");
}

TEST_F(GenerationRunTest, ARefusedSettingsWriteStopsTheRunBeforeAnyFileIsRead) {
  WriteBytes(dir_.File(u"Tandrel.ini"), "[Program]\r\nMal=gammel\r\n");
  // The run can still read the settings file but not write it, so it fails at storing the paths.
  std::filesystem::permissions(test::ToFsPath(dir_.File(u"Tandrel.ini")),
                               std::filesystem::perms::owner_read);
  RecordingFeedback feedback(dir_.File(u"Tandrel.ini"), paths_.Printer);
  EXPECT_EQ(Run(feedback), u"Unable to write to " + dir_.File(u"Tandrel.ini"));
  EXPECT_EQ(ReadBytes(dir_.File(u"Tandrel.ini")), "[Program]\r\nMal=gammel\r\n");
  EXPECT_FALSE(test::Exists(paths_.Printer));
  EXPECT_EQ(feedback.events, (std::vector<std::string>{"wait pointer", "default pointer"}));
}

TEST_F(GenerationRunTest, StrengRefusesPlaceholdersWithoutValueAfterStoringThePaths) {
  WriteBytes(paths_.Printer, "forrige etikett");
  const struct {
    const char* what;
    std::string settings;
    std::string mal;
    std::optional<std::u16string> message;
    // For a refused run this is the old text; for Streng=0 it is empty because the misspelt
    // [Kunder] is the whole template and is removed.
    std::string printer;
  } cases[] = {
      {"Streng absent: the window removes it as before", "", "[Kunder] [Kunde]", std::nullopt,
       " Bl\xC3\xA5"
       "b\xC3\xA6r AS"},
      {"Streng=0", "[Program]\r\nStreng=0\r\n", "[Kunder]", std::nullopt, ""},
      {"Streng=1 with every value", "[Program]\r\nStreng=1\r\n", "[Kunde]", std::nullopt,
       "Bl\xC3\xA5"
       "b\xC3\xA6r AS"},
      {"Streng=1, a misspelt name and an open bracket", "[Program]\r\nStreng=1\r\n",
       "[Kunde]\r\n[Kunder]\r\n[Sted] [\r\n",
       u"Printerfilen er ikke skrevet: [Kunder] p\u00e5 linje 2 har ingen verdi, [Sted] p\u00e5 "
       u"linje 3 har ingen verdi, \u00ab[\u00bb p\u00e5 linje 3 har ingen \u00ab]\u00bb",
       "forrige etikett"},
      {"Streng of another value", "[Program]\r\nStreng=ja\r\n", "[Kunde]",
       u"Streng \u00abja\u00bb i [Program] er ugyldig (bruk 1 for streng kontroll eller 0)",
       "forrige etikett"},
  };
  for (const auto& c : cases) {
    WriteBytes(paths_.Printer, "forrige etikett");
    WriteBytes(ini_.FileName(), c.settings);
    WriteBytes(paths_.Mal, c.mal);
    RecordingFeedback feedback(ini_.FileName(), paths_.Printer);
    EXPECT_EQ(Run(feedback), c.message) << c.what;
    EXPECT_EQ(ReadBytes(paths_.Printer), c.printer) << c.what;
    // The paths are stored even when the template or the value of Streng is refused.
    EXPECT_EQ(Stored(u"Printer"), paths_.Printer) << c.what;
  }
}

TEST_F(GenerationRunTest, DatoFormatGivesTodaysDateInItsPictureAndRefusesAnInvalidOne) {
  WriteBytes(paths_.Mal, "[DagensDato]");
  WriteBytes(ini_.FileName(), "[Program]\r\nDatoFormat='Dato:' dd.MM.yyyy\r\n");
  RecordingFeedback feedback(ini_.FileName(), paths_.Printer);
  // The date is taken on both sides of the run because midnight may pass during it. Comparing the
  // day alone is enough, as two neighbouring dates never share a day number; when they differ, the
  // bytes are not compared.
  const CalendarDate before = Date();
  EXPECT_EQ(Run(feedback), std::nullopt);
  const CalendarDate today = Date();
  char expected[32];
  // The quoted part of the picture is copied as it stands. %02d pads as dd and MM do: day 7 gives
  // 07.
  std::snprintf(expected, sizeof expected, "Dato: %02d.%02d.%04d", today.day, today.month,
                today.year);
  if (before.day == today.day) {
    EXPECT_EQ(ReadBytes(paths_.Printer), expected);
  }

  WriteBytes(paths_.Printer, "forrige etikett");
  WriteBytes(ini_.FileName(), "[Program]\r\nDatoFormat=dd.mm.yyyy\r\n");
  EXPECT_EQ(Run(feedback),
            u"DatoFormat \u00abdd.mm.yyyy\u00bb i [Program] er ugyldig: \u00abmm\u00bb h\u00f8rer "
            u"ikke til et datoformat (bruk d, M og y, som i dd.MM.yyyy)");
  EXPECT_EQ(ReadBytes(paths_.Printer), "forrige etikett");
}

}  // namespace
}  // namespace tandrel
