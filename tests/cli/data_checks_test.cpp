// What a run says about the data and the template's encoding: strict runs refuse data of the
// wrong shape, XML read as XML or not, tags that nearly match, 8-bit text changed by UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// GoogleTest builds this fixture anew for each test, dir_ included, so a test starts with a
// settings file that is empty. Within one test the files stay as last written, which is why the
// loops below rewrite the settings and the printer file between runs.
class DataChecksTest : public testing::Test {
 protected:
  // dir_ is already constructed when this body runs, so its paths can be used here. An empty
  // settings file leaves the options at their defaults until a test writes its own.
  DataChecksTest() { WriteBytes(Ini(), ""); }

  std::u16string Ini() const { return dir_.File(u"Tandrel.ini"); }
  std::u16string Printer() const { return dir_.File(u"ut.prn"); }

  // Calls the command line in process and returns its exit code and both output texts. The printer
  // file goes to the same path in each call, so a test that checks a refusal must first put known
  // content there. The arguments in more come last, after the three paths.
  CommandLineResult Run(const std::u16string& mal, const std::u16string& xml,
                        std::vector<std::u16string> more = {}) {
    std::vector<std::u16string> arguments = {u"--mal", mal, u"--xml", xml, u"--printer", Printer()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCommandLine(arguments, Ini(), [] { return std::string(); });
  }

  // A text without a line break is returned whole, since find then gives npos and substr takes
  // everything. The tests use it where only the reason matters and not the line with the file's
  // path that follows.
  static std::u16string FirstLine(const std::u16string& text) {
    return text.substr(0, text.find(u'\n'));
  }

  test::TempDir dir_;
};

// Runs each kind of misshapen data three times: with --strict, with Streng=1 in the settings, and
// with neither. The first two must give the same reason; the last must succeed, which shows that
// the refusal comes from strictness and not from the data alone.
TEST_F(DataChecksTest, StrictRefusesDataOfTheWrongShapeEachWithItsReason) {
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI28\r\n^FD[Kunde]^FS\r\n^XZ\r\n");
  const struct {
    const char* what;
    std::string data;
    std::u16string message;
  } cases[] = {
      {"empty", "", u"Printerfilen er ikke skrevet: datafilen er tom (streng kontroll)"},
      {"only line breaks", "\r\n\r\n",
       u"Printerfilen er ikke skrevet: datafilen er tom (streng kontroll)"},
      {"wrong end tag",
       "<ordre>\r\n<variable name=\"Kunde\">Firma AS</variable>\r\n<variable "
       "name=\"Vare\">Ost</ordre>\r\n",
       u"Printerfilen er ikke skrevet: datafilen er ikke gyldig XML (linje 3, kolonne 26: "
       u"sluttmerket </ordre> passer ikke til <variable>; streng kontroll)"},
      {"cut off", "<ordre>\n<variable name=\"Kunde\">Firma AS</variable>\n",
       u"Printerfilen er ikke skrevet: datafilen er ikke gyldig XML (linje 3, kolonne 1: <ordre> "
       u"lukkes aldri; streng kontroll)"},
      {"a tag not closed, after an entity XML does not know",
       "<ordre><variable name=\"Kunde\">&copy; Firma</variable><variable name=\"B\"</ordre>",
       u"Printerfilen er ikke skrevet: datafilen er ikke gyldig XML (linje 1, kolonne 72: ugyldig "
       u"tegn eller merke; streng kontroll)"},
      {"no variables", "<ordre><kunde>Firma AS</kunde></ordre>",
       u"Printerfilen er ikke skrevet: datafilen har ingen <variable name=\"\u2026\"> (streng "
       u"kontroll)"},
      {"only a tag of another spelling",
       "<ordre><variable name='Kunde'>Firma AS</variable></ordre>",
       u"Printerfilen er ikke skrevet: datafilen har ingen <variable name=\"\u2026\"> (streng "
       u"kontroll); <variable name='Kunde'> p\u00e5 linje 1 leses ikke; verdiene leses bare fra "
       u"<variable name=\"Kunde\">; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 lese "
       u"den, som XML tillater andre anf\u00f8rselstegn, mellomrom og attributter."},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"data.xml"), c.data);
    // The run without strict control at the end of each round overwrites the printer file, so the
    // old content has to be put back before the next refusal can be seen to leave it alone.
    WriteBytes(Printer(), "forrige");
    auto result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"), {u"--strict"});
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err, c.message + u"\nxml: " + dir_.File(u"data.xml") + u"\n") << c.what;
    EXPECT_EQ(ReadBytes(Printer()), "forrige") << c.what;

    // Streng=1 is the same; without it the run goes on, as it always has.
    WriteBytes(Ini(), "[Program]\r\nStreng=1\r\n");
    // No --strict here: the setting alone must cause the refusal. Comparing the first line is
    // enough, as the whole text was compared for the option above.
    result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
    EXPECT_EQ(FirstLine(result.err), c.message) << c.what;
    // Without this the strict setting would still hold for the next run, and for the option run of
    // the next case.
    WriteBytes(Ini(), "");
    result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
    EXPECT_EQ(result.exitCode, 0) << c.what;
    // The template's first line, ^XA^CI28 and its line break, is 10 bytes. Finding it at the start
    // shows that "forrige" was replaced by a filled template, whatever became of the placeholder.
    EXPECT_EQ(ReadBytes(Printer()).substr(0, 10), "^XA^CI28\r\n") << c.what;
  }
}

// The counterpart of the refusals: strict control is looser than XML itself. It accepts elements
// with no common root, an unknown entity such as &copy; and a bare "&", none of which a conforming
// XML parser would take.
TEST_F(DataChecksTest, StrictTakesSoundDataOfTheUsualShapes) {
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI28\r\n^FD[Kunde] [Vare]^FS\r\n^XZ\r\n");
  const struct {
    const char* what;
    std::string data;
    std::string printed;
  } cases[] = {
      {"elements side by side, no root",
       "<variable name=\"Kunde\">Firma AS</variable>\r\n<variable name=\"Vare\">Ost</variable>",
       "^FDFirma AS Ost^FS"},
      {"declaration, comment, document type and a root",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- eksport -->\n<!DOCTYPE ordre>\n"
       "<ordre><variable name=\"Kunde\">Firma AS</variable><variable "
       "name=\"Vare\">Ost</variable></ordre>",
       "^FDFirma AS Ost^FS"},
      {"an entity XML does not know stays as written",
       "<ordre><variable name=\"Kunde\">&copy; Firma</variable><variable "
       "name=\"Vare\">Ost & kjeks</variable></ordre>",
       "^FD&copy; Firma Ost & kjeks^FS"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"data.xml"), c.data);
    // --decode-xml is not given, so values are copied as they stand in the data. That is why
    // &copy; is expected in the printer file unchanged.
    const auto result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"), {u"--strict"});
    EXPECT_EQ(result.exitCode, 0) << c.what << testing::PrintToString(result.err);
    // Only the filled field is looked for, because the lines around it are the same in every case.
    EXPECT_NE(ReadBytes(Printer()).find(c.printed), std::string::npos) << c.what;
  }
}

// Covers reading the data as XML, by option and by setting: which tags then count, where a value
// comes from when an element is empty, and that broken XML stops the run even when strict control
// is off.
TEST_F(DataChecksTest, ReadAsXmlAnyWellFormedTagIsReadAndBrokenXmlIsAnError) {
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI28\r\n^FD[A]|[B]|[C]|[D]^FS\r\n^XZ\r\n");
  const std::u16string nearMisses = test::TestDataFile(u"nesten-like-merker.xml");
  // The same data file is used without --decode-xml in the warnings test below, where none of its
  // four tags is read. Here the first three give values, and only the one with a capital V is left
  // out.
  auto result = Run(dir_.File(u"mal.zpl"), nearMisses, {u"--decode-xml"});
  EXPECT_EQ(result.exitCode, 0);
  // [D] has no value and is removed, so the line ends in a bar with nothing after it. The run
  // still succeeds.
  EXPECT_EQ(ReadBytes(Printer()), "^XA^CI28\r\n^FDAlfa|Bravo|Charlie|^FS\r\n^XZ\r\n");
  // XML tells the letter case of an element apart: that tag is still not read, and said so.
  EXPECT_EQ(result.err,
            u"Advarsel: [D] p\u00e5 linje 2 har ingen verdi og er fjernet\n"
            u"Advarsel: <Variable name=\"D\"> p\u00e5 linje 6 leses ikke; verdiene leses bare fra "
            u"<variable name=\"D\"> (XML skiller mellom store og sm\u00e5 bokstaver)\n");

  // Empty elements have no value; names with markup are decoded.
  WriteBytes(dir_.File(u"data.xml"),
             "<ordre><variable name=\"A\"/><variable\n name = \"B&amp;B\" >bb</variable></ordre>");
  // The name in the data is written B&amp;B, so [B&B] is filled only if attribute values are
  // decoded as well as element text.
  WriteBytes(dir_.File(u"mal.zpl"), "[A]|[B&B]");
  // The empty element for A must count as no value at all. If it counted as an empty text, the
  // value from [Variabler] would not be used and the output would start with the bar.
  WriteBytes(Ini(), "[Program]\r\nTolkXml=1\r\n[Variabler]\r\nA=fra innstillingene\r\n");
  result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
  EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(result.err);
  EXPECT_EQ(ReadBytes(Printer()), "fra innstillingene|bb");

  WriteBytes(dir_.File(u"data.xml"), "<ordre>\n  <variable name=\"A\">a</variabel>\n</ordre>");
  WriteBytes(Printer(), "forrige");
  result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            u"Printerfilen er ikke skrevet: datafilen er ikke gyldig XML (linje 2, kolonne 23: "
            u"sluttmerket </variabel> passer ikke til <variable>) og kan ikke leses som XML "
            u"(TolkXml=1)\nxml: " +
                dir_.File(u"data.xml") + u"\n");
  // The refusal comes before anything is written: the previous printer file is intact, just as
  // under strict control.
  EXPECT_EQ(ReadBytes(Printer()), "forrige");
}

// These runs succeed and only warn. The full error text is compared, so the order of the warnings
// and the absence of others are tested too: first the placeholders without a value, then the data
// as a whole, then each tag by its line.
TEST_F(DataChecksTest, WarnsOfWhatTheDataHoldsThatIsNotReadAsMeant) {
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI28\r\n^FD[A] [B] [C] [D]^FS\r\n^XZ\r\n");
  WriteBytes(dir_.File(u"ordre.zpl"), "^XA^CI28\r\n^FD[Kunde]: [Ordrenr]^FS\r\n^XZ\r\n");
  // The advice shared by the tags that TolkXml=1 would make readable. <Variable> gets another
  // ending, since XML tells letter case apart and the setting would not help there.
  const std::u16string byTolkXml =
      u"; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 lese den, som XML tillater "
      u"andre anf\u00f8rselstegn, mellomrom og attributter\n";
  // mal names a file in the temporary folder and xml one among the test data, so the loop resolves
  // them by different functions.
  const struct {
    const char* what;
    std::u16string mal;
    std::u16string xml;
    std::u16string err;
  } cases[] = {
      {"the four tags that nearly match", u"mal.zpl", u"nesten-like-merker.xml",
       u"Advarsel: [A] p\u00e5 linje 2 har ingen verdi og er fjernet\n"
       u"Advarsel: [B] p\u00e5 linje 2 har ingen verdi og er fjernet\n"
       u"Advarsel: [C] p\u00e5 linje 2 har ingen verdi og er fjernet\n"
       u"Advarsel: [D] p\u00e5 linje 2 har ingen verdi og er fjernet\n"
       u"Advarsel: Datafilen har ingen <variable name=\"\u2026\">, s\u00e5 ingen plassholder "
       u"f\u00e5r verdi fra den; verdiene ventes som <variable name=\"A\">\u2026</variable>\n"
       u"Advarsel: <variable name='A'> p\u00e5 linje 3 leses ikke; verdiene leses bare fra "
       u"<variable name=\"A\">" +
           byTolkXml +
           u"Advarsel: <variable  name=\"B\"> p\u00e5 linje 4 leses ikke; verdiene leses bare "
           u"fra <variable name=\"B\">" +
           byTolkXml +
           u"Advarsel: <variable id=\"3\" name=\"C\"> p\u00e5 linje 5 leses ikke; verdiene "
           u"leses bare fra <variable name=\"C\">" +
           byTolkXml +
           u"Advarsel: <Variable name=\"D\"> p\u00e5 linje 6 leses ikke; verdiene leses bare fra "
           u"<variable name=\"D\"> (XML skiller mellom store og sm\u00e5 bokstaver)\n"},
      {"an export with &amp; and CDATA, warned of once", u"ordre.zpl", u"eksport-amp-cdata.xml",
       u"Advarsel: Verdien av [Kunde] har XML-koder (entiteter som &amp;, tegnreferanser eller "
       u"CDATA) som skrives som de st\u00e5r: \u00abB\u00e6rbar &amp; \u00d8deg\u00e5rd "
       u"AS\u00bb; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 tolke dem\n"},
  };
  for (const auto& c : cases) {
    const auto result = Run(dir_.File(c.mal), test::TestDataFile(c.xml));
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }

  // Two values with markup: one warning, counting the other.
  WriteBytes(dir_.File(u"ordre.zpl"), "^XA^CI28\r\n^FD[Kunde]^FS^FD[Merknad]^FS\r\n^XZ\r\n");
  // The data file is the one from the table; only the template differs. With [Merknad] in use a
  // second value with markup is counted, so the warning covers the values the template prints and
  // not everything the data holds.
  auto result = Run(dir_.File(u"ordre.zpl"), test::TestDataFile(u"eksport-amp-cdata.xml"));
  EXPECT_EQ(result.err,
            u"Advarsel: Verdien av [Kunde] og 1 til har XML-koder (entiteter som "
            u"&amp;, tegnreferanser eller CDATA) som skrives som de st\u00e5r: "
            u"\u00abB\u00e6rbar &amp; \u00d8deg\u00e5rd AS\u00bb; sett TolkXml=1 "
            u"under [Program] (--decode-xml) for \u00e5 tolke dem\n");
  // Read as XML the values are what the export meant, and nothing is said.
  WriteBytes(dir_.File(u"ordre.zpl"), "^XA^CI28\r\n^FD[Kunde]|[Vare]|[Merknad]^FS\r\n^XZ\r\n");
  result =
      Run(dir_.File(u"ordre.zpl"), test::TestDataFile(u"eksport-amp-cdata.xml"), {u"--decode-xml"});
  EXPECT_EQ(result.err, u"");
  // The literals are split before "deg" because d and e are hexadecimal digits and would otherwise
  // be taken into the escape \x98. The other byte strings in these tests are split for the same
  // reason.
  EXPECT_EQ(ReadBytes(Printer()),
            "^XA^CI28\r\n^FDB\xC3\xA6rbar & \xC3\x98"
            "deg\xC3\xA5rd AS|Ost & kjeks|Levering \xC3\xB8st^FS\r\n^XZ\r\n");

  // The report shows the tags as notes.
  result = RunCommandLine({u"--check", u"--json", u"--mal", dir_.File(u"mal.zpl"), u"--xml",
                           test::TestDataFile(u"nesten-like-merker.xml")},
                          Ini(), [] { return std::string(); });
  // The command line's output is UTF-16 and has to become UTF-8 before it is parsed. The report
  // was asked for directly and not through Run, which would add --printer to the arguments.
  const auto json = nlohmann::json::parse(Utf16ToUtf8(result.out));
  // An ASSERT, since the next check indexes the fourth note and must not run if the list is
  // shorter. The note has the warning's text without the "Advarsel: " in front.
  ASSERT_EQ(json["data"][0]["dataNotes"].size(), 4U) << json;
  EXPECT_EQ(json["data"][0]["dataNotes"][3],
            "<Variable name=\"D\"> p\xC3\xA5 linje 6 leses ikke; verdiene leses bare fra "
            "<variable name=\"D\"> (XML skiller mellom store og sm\xC3\xA5 bokstaver)");
}

// Pairs templates with and without Tegnsett=Mal and checks both the bytes written and the warning.
// What decides is the encoding the template was read in together with the ^CI it holds.
TEST_F(DataChecksTest, TheTemplatesEncodingIsWhatItsPrinterLanguageDeclares) {
  WriteBytes(dir_.File(u"data.xml"),
             "<variable name=\"Kunde\">B\xC3\xA6rbar & \xC3\x98"
             "deg\xC3\xA5rd</variable>");
  const std::u16string ci28 = test::TestDataFile(u"zpl-ci28-ascii.zpl");
  const std::u16string latin1 = test::TestDataFile(u"epl2-latin1.epl");
  // Latin-1 text under a ^CI28 that tells the printer UTF-8.
  const std::u16string latin1Ci28 = dir_.File(u"latin1-ci28.zpl");
  // The byte F8 cannot occur in UTF-8, so this template is read as ANSI although its ^CI28
  // promises the printer UTF-8. The two cases that use it show the conflict under Tegnsett=Mal and
  // its absence when the file is written as UTF-8.
  WriteBytes(latin1Ci28, "^XA\r\n^CI28\r\n^FDSm\xF8reolje: [Kunde]^FS\r\n^XZ\r\n");
  // The two characters are the template's own, ø in Smøreolje and ß in Paketmaße. The three
  // letters beyond ASCII that the value brings are not counted, as they are no bytes of the
  // template.
  const std::u16string changedByUtf8 =
      u"Advarsel: Malen er lest som ANSI og har 2 tegn fra 0x80 og opp (fra linje 4: "
      u"\u00abA50,50,0,3,1,1,N,\"Sm\u00f8reolje: [Kunde]\"\u00bb), som blir endret n\u00e5r "
      u"printerfilen skrives som UTF-8; sett Tegnsett=Mal under [Program] (--encoding "
      u"template) for \u00e5 skrive malens byte uendret\n";
  const struct {
    const char* what;
    std::u16string mal;
    std::string settings;
    std::string printed;  // a piece of the printer file
    std::u16string err;
  } cases[] = {
      {"ASCII ^CI28 under Tegnsett=Mal: UTF-8", ci28, "[Program]\r\nTegnsett=Mal\r\n",
       "^FDB\xC3\xA6rbar & \xC3\x98"
       "deg\xC3\xA5rd^FS",
       u""},
      {"ASCII ^CI28: UTF-8 by default too", ci28, "",
       "^FDB\xC3\xA6rbar & \xC3\x98"
       "deg\xC3\xA5rd^FS",
       u""},
      {"Latin-1 EPL2 form as UTF-8: its own text changes, and it is said", latin1, "",
       "\"Sm\xC3\xB8reolje: B\xC3\xA6rbar & \xC3\x98"
       "deg\xC3\xA5rd\"",
       changedByUtf8},
      {"Latin-1 EPL2 form under Tegnsett=Mal: every byte kept", latin1,
       "[Program]\r\nTegnsett=Mal\r\n",
       "\"Sm\xF8reolje: B\xE6rbar & \xD8"
       "deg\xE5rd\"\r\n"
       "A50,100,0,3,1,1,N,\"Paketma\xDF"
       "e 40x30\"",
       u""},
      {"Latin-1 ^CI28 under Tegnsett=Mal: Windows-1252 for a printer told UTF-8, and it is said",
       latin1Ci28, "[Program]\r\nTegnsett=Mal\r\n",
       "^FDSm\xF8reolje: B\xE6rbar & \xD8"
       "deg\xE5rd^FS",
       u"Advarsel: Malen er ZPL og velger UTF-8 med ^CI28 p\u00e5 linje 2, men printerfilen har "
       u"tegn utenfor ASCII skrevet i malens tegnsett (ANSI), som skriveren da skriver ut feil; "
       u"skriv ^CI27 i malen, eller sett Tegnsett=UTF-8 under [Program] (--encoding utf-8)\n"},
      {"Latin-1 ^CI28 as UTF-8: what the printer reads", latin1Ci28, "",
       "^FDSm\xC3\xB8reolje: B\xC3\xA6rbar & \xC3\x98"
       "deg\xC3\xA5rd^FS",
       u""},
  };
  for (const auto& c : cases) {
    // Written in each round, also when empty, so that Tegnsett=Mal from one case does not carry
    // over to the next.
    WriteBytes(Ini(), c.settings);
    const auto result = Run(c.mal, dir_.File(u"data.xml"));
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_NE(ReadBytes(Printer()).find(c.printed), std::string::npos)
        << c.what << ": " << testing::PrintToString(ReadBytes(Printer()));
    EXPECT_EQ(result.err, c.err) << c.what;
  }

  // A single-byte ^CI keeps the single byte under Tegnsett=Mal, as before.
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI27\r\n^FD[Kunde]^FS\r\n^XZ\r\n");
  WriteBytes(Ini(), "[Program]\r\nTegnsett=Mal\r\n");
  auto result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
  // The template is pure ASCII, so its bytes alone do not tell its encoding; ^CI27 does. Each of
  // æ, Ø and å is therefore one byte here, where the ^CI28 cases above have two.
  EXPECT_EQ(ReadBytes(Printer()),
            "^XA^CI27\r\n^FDB\xE6rbar & \xD8"
            "deg\xE5rd^FS\r\n^XZ\r\n");
  // Advice is never an option that is already on: a UTF-8 template stays UTF-8 under
  // Tegnsett=Mal, so only ^CI28 helps.
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI27\r\n^FD\xC3\x98 [Kunde]^FS\r\n^XZ\r\n");
  result = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
  EXPECT_EQ(result.err,
            u"Advarsel: Malen er ZPL og velger et enkeltbyte-tegnsett med ^CI27 p\u00e5 linje 1, "
            u"men printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da skriver "
            u"ut feil; skriv ^CI28 i malen\n");
}

// --check under Tegnsett=Mal judges a value by the encoding the run writes: an ASCII ^CI28
// template is written as UTF-8, which holds every character.
TEST_F(DataChecksTest, CheckJudgesAValueByTheEncodingTheRunWrites) {
  // C5 90 is "Ő" (U+0150) in UTF-8. Windows-1252 has no such character, so the value can be
  // written only where the run chooses UTF-8.
  WriteBytes(dir_.File(u"data.xml"), "<variable name=\"Kunde\">\xC5\x90se</variable>");
  WriteBytes(Ini(), "[Program]\r\nTegnsett=Mal\r\n");
  const std::u16string lacking =
      u"verdien av [Kunde] har tegnet \u00ab\u0150\u00bb (U+0150), som malens tegnsett (ANSI) "
      u"ikke har (Tegnsett=Mal)";
  // One expected exit code serves the run and the check, so the two cannot drift apart unnoticed.
  // The last case shows that a ^CI28 is not enough when a single-byte ^CI follows it, even after
  // the field itself.
  const struct {
    const char* what;
    std::string mal;
    int exitCode;  // of the run and of --check alike
    bool noted;    // --check notes the character the encoding lacks
  } cases[] = {
      {"ASCII ^CI28: UTF-8", "^XA^CI28\r\n^FD[Kunde]^FS\r\n^XZ\r\n", 0, false},
      {"ASCII ^CI27: Windows-1252", "^XA^CI27\r\n^FD[Kunde]^FS\r\n^XZ\r\n", 1, true},
      {"ASCII, no ^CI: Windows-1252", "^XA\r\n^FD[Kunde]^FS\r\n^XZ\r\n", 1, true},
      {"^CI28, then ^CI27: Windows-1252", "^XA^CI28\r\n^FD[Kunde]^FS\r\n^CI27^XZ\r\n", 1, true},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"mal.zpl"), c.mal);
    const auto run = Run(dir_.File(u"mal.zpl"), dir_.File(u"data.xml"));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << testing::PrintToString(run.err);
    const auto check = RunCommandLine(
        {u"--check", u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"data.xml")}, Ini(),
        [] { return std::string(); });
    EXPECT_EQ(check.exitCode, c.exitCode) << c.what << testing::PrintToString(check.out);
    // Tested both ways: the note must be there when the encoding lacks the character and must be
    // missing when the run would write UTF-8.
    EXPECT_EQ(check.out.find(lacking) != std::u16string::npos, c.noted)
        << c.what << testing::PrintToString(check.out);
  }
}

}  // namespace
}  // namespace tandrel
