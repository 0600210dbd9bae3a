// The printer file in the template's own encoding (Tegnsett=Mal, --encoding template).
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

// Replaces each occurrence of what, from left to right. The search goes on after the inserted
// text, so a replacement that itself contains what is not replaced again and the loop ends. what
// must not be empty: an empty text is found at every position and the loop would never finish.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Each test starts with the same order data and with a settings file that gives Sted a value. A
// test that writes its own settings file loses that value and must repeat it if its template uses
// [Sted].
class TemplateEncodingTest : public testing::Test {
 protected:
  // The two sources differ in encoding on purpose: the settings hold ø as the single byte F8, the
  // data is UTF-8 with a mark. The values include ×, – and €, which lie outside ASCII but are all
  // in Windows-1252, so an 8-bit template can take them.
  TemplateEncodingTest() {
    WriteBytes(Ini(), "[Variabler]\r\nSted=Troms\xF8\r\n");
    WriteBytes(dir_.File(u"ordre.xml"),
               "\xEF\xBB\xBF<variable name=\"Kunde\">\xC3\x85se Kj\xC3\xA6rstad-\xC3\x98"
               "deg\xC3\xA5rd</variable>\r\n<variable name=\"M\xC3\xA5l\">40 \xC3\x97 30 "
               "cm</variable>\r\n<variable name=\"Ordrenr\">40117</variable>\r\n"
               "<variable name=\"Vare\">Brunost \xE2\x80\x93 500 g</variable>\r\n"
               "<variable name=\"Pris\">89,90 \xE2\x82\xAC</variable>");
  }

  std::u16string Ini() const { return dir_.File(u"Tandrel.ini"); }

  // The data and the printer file have fixed paths and only the template varies. A second run in
  // the same test therefore overwrites the printer file of the first.
  CommandLineResult Run(const std::u16string& mal, std::vector<std::u16string> more = {}) {
    std::vector<std::u16string> arguments = {
        u"--mal", mal, u"--xml", dir_.File(u"ordre.xml"), u"--printer", dir_.File(u"ut.prn")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCommandLine(arguments, Ini(), [] { return std::string(); });
  }

  test::TempDir dir_;
};

// The values in Windows-1252, as the two 8-bit fixtures expect them.
const std::string kKunde =
    "\xC5se Kj\xE6rstad-\xD8"
    "deg\xE5rd";

TEST_F(TemplateEncodingTest, TheBinaryEpl2JobKeepsEveryByteOutsideItsPlaceholders) {
  // The expected file is made from the fixture itself by replacing the placeholders as bytes. Any
  // other byte the run changed would show as a difference.
  const std::string job = ReadBytes(test::TestDataFile(u"epl2-logo.epl"));
  // The template spells the name with the byte E5 and the data with C3 A5, so the two match only
  // after both have been decoded.
  std::string expected = Replaced(job, "[M\xE5l]", "40 \xD7 30 cm");
  expected = Replaced(expected, "[Kunde]", kKunde);
  expected = Replaced(expected, "[Ordrenr]", "40117");
  // Guards the test: if the fixture lost its placeholders, an unchanged copy would pass for a
  // filled template.
  ASSERT_NE(expected, job);

  // The first round turns the encoding on by the setting, the second by the option. The settings
  // file is emptied at the end of each round, so the option has to work alone.
  for (const auto how : {0, 1}) {
    if (how == 0) {
      WriteBytes(Ini(), "[Program]\r\nTegnsett=Mal\r\n");
    }
    const auto result = Run(test::TestDataFile(u"epl2-logo.epl"),
                            how == 0 ? std::vector<std::u16string>{}
                                     : std::vector<std::u16string>{u"--encoding", u"template"});
    EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(result.err);
    const std::string written = ReadBytes(dir_.File(u"ut.prn"));
    EXPECT_EQ(written, expected);
    // The graphic's 678 bytes follow its command unchanged.
    const std::size_t graphic = job.find("GM\"LOGO\"678\r\n") + 13;
    // One offset, found in the template, is used in both files. That holds as long as no
    // placeholder before the graphic is replaced by a value of another length. The 13 added above
    // is the length of the command with its line break.
    EXPECT_EQ(written.substr(graphic, 678), job.substr(graphic, 678));
    WriteBytes(Ini(), "");
  }
}

// Fills the same text in five encodings and expects each back in its own, with a byte order mark
// only where the template had one. The control character U+0001 has to come through as well.
TEST_F(TemplateEncodingTest, EachTemplateEncodingIsWrittenBackWithItsMark) {
  const std::u16string text = u"^FD[Kunde]^FS\r\n^FDR\u00f8r [Sted]\u0001^FS";
  const std::u16string filled =
      u"^FD\u00c5se Kj\u00e6rstad-\u00d8deg\u00e5rd^FS\r\n^FDR\u00f8r Troms\u00f8\u0001^FS";
  const struct {
    const char* what;
    std::string mal;
    std::string printer;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf16ToUtf8(text), "\xEF\xBB\xBF" + Utf16ToUtf8(filled)},
      {"UTF-8 without mark", Utf16ToUtf8(text), Utf16ToUtf8(filled)},
      {"UTF-16 LE", "\xFF\xFE" + EncodeUtf16(text, false), "\xFF\xFE" + EncodeUtf16(filled, false)},
      {"UTF-16 BE", "\xFE\xFF" + EncodeUtf16(text, true), "\xFE\xFF" + EncodeUtf16(filled, true)},
      {"ANSI", "^FD[Kunde]^FS\r\n^FDR\xF8r [Sted]\x01^FS",
       "^FD" + kKunde + "^FS\r\n^FDR\xF8r Troms\xF8\x01^FS"},
  };
  // The value is spelled mal in small letters, so the setting is matched without regard to case.
  // Sted is repeated because this file replaces the one from the constructor.
  WriteBytes(Ini(), "[Program]\r\nTegnsett=mal\r\n[Variabler]\r\nSted=Troms\xF8\r\n");
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"mal.zpl"), c.mal);
    const auto result = Run(dir_.File(u"mal.zpl"));
    EXPECT_EQ(result.exitCode, 0) << c.what << testing::PrintToString(result.err);
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), c.printer) << c.what;
    // --encoding utf-8 overrides the settings: today's printer file.
    Run(dir_.File(u"mal.zpl"), {u"--encoding", u"utf-8"});
    // The expected bytes are the same for all five templates and carry no mark, also where the
    // template began with one.
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), Utf16ToUtf8(filled)) << c.what;
  }
}

// Code units that are no text, such as half of a surrogate pair in graphic data, are bytes
// of the template like any other.
TEST_F(TemplateEncodingTest, AUtf16TemplateKeepsALoneSurrogateUnchanged) {
  for (const bool bigEndian : {false, true}) {
    const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    WriteBytes(dir_.File(u"mal.zpl"),
               mark + EncodeUtf16(u"^FD[Ordrenr]^FS\xD800^FDx\xDC01y^FS", bigEndian));
    const auto result = Run(dir_.File(u"mal.zpl"), {u"--encoding", u"template"});
    EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(result.err);
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")),
              mark + EncodeUtf16(u"^FD40117^FS\xD800^FDx\xDC01y^FS", bigEndian));
  }
}

TEST_F(TemplateEncodingTest, AValueCharacterTheCodePageLacksRefusesTheRunAndNamesIt) {
  WriteBytes(dir_.File(u"ordre.xml"),
             "<variable name=\"Kunde\">\xC5\x90rs \xC3\x89va</variable>");  // "Őrs Éva"
  // The byte E5 followed by a plain b is not valid UTF-8, so the template is read as ANSI. The
  // value's É is in that code page and its Ő is not, which is why the message names only Ő.
  WriteBytes(dir_.File(u"mal.zpl"),
             "^FD[Kunde]^FS ^FDBl\xE5"
             "b\xE6r^FS");
  WriteBytes(dir_.File(u"ut.prn"), "old");
  const auto result = Run(dir_.File(u"mal.zpl"), {u"--encoding", u"template"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            u"Printerfilen er ikke skrevet: verdien av [Kunde] har tegnet \u00ab\u0150\u00bb "
            u"(U+0150), som malens tegnsett (ANSI) ikke har (Tegnsett=Mal)\n"
            u"mal: " +
                dir_.File(u"mal.zpl") + u"\n");
  // The refusal must leave the earlier printer file as it was and not a partly filled one.
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "old");
}

TEST_F(TemplateEncodingTest, CheckNotesAValueTheTemplatesCodePageLacksAsTheRunRefusesIt) {
  WriteBytes(dir_.File(u"ordre.xml"),
             "<variable name=\"Kunde\">\xC5\x90rs \xC3\x89va</variable>"     // "Őrs Éva"
             "<variable name=\"Ordrenr\">40117 \xE2\x80\x93 B</variable>");  // "–" is in 1252
  const std::string ansi = "^FD[Kunde]^FS ^FD[Ordrenr]^FS ^FDBl\xE5";
  WriteBytes(dir_.File(u"mal.zpl"), ansi);
  // What the run that would write says.
  const auto refused = Run(dir_.File(u"mal.zpl"), {u"--encoding", u"template"});
  ASSERT_EQ(refused.exitCode, 1);
  const std::u16string prefix = u"Printerfilen er ikke skrevet: ";
  ASSERT_TRUE(refused.err.starts_with(prefix)) << testing::PrintToString(refused.err);
  // Cuts out what stands between the prefix and the first line break. Positions from find count
  // from the start of the text, hence the prefix's length is taken off the count.
  const std::u16string note =
      refused.err.substr(prefix.size(), refused.err.find(u'\n') - prefix.size());
  EXPECT_EQ(note,
            u"verdien av [Kunde] har tegnet \u00ab\u0150\u00bb (U+0150), som malens tegnsett "
            u"(ANSI) ikke har (Tegnsett=Mal)");

  const std::string tegnsettMal = "[Program]\r\nTegnsett=Mal\r\n";
  // refused tells whether a run with these settings would write in a code page that lacks Ő. The
  // option wins over the setting, and a template that is itself UTF-8 can hold the value even
  // under Tegnsett=Mal.
  const struct {
    const char* what;
    std::string ini;
    std::vector<std::u16string> more;
    std::string mal;
    bool refused;
  } cases[] = {
      {"--encoding template", "", {u"--encoding", u"template"}, ansi, true},
      {"Tegnsett=Mal", tegnsettMal, {}, ansi, true},
      {"Tegnsett=Mal, --encoding utf-8", tegnsettMal, {u"--encoding", u"utf-8"}, ansi, false},
      {"UTF-8 by default", "", {}, ansi, false},
      {"Tegnsett=Mal, a UTF-8 template", tegnsettMal, {}, "\xEF\xBB\xBF^FD[Kunde]^FS", false},
  };
  for (const auto& c : cases) {
    WriteBytes(Ini(), c.ini);
    WriteBytes(dir_.File(u"mal.zpl"), c.mal);
    std::vector<std::u16string> arguments = {u"--check", u"--mal", dir_.File(u"mal.zpl"), u"--xml",
                                             dir_.File(u"ordre.xml")};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const auto text = RunCommandLine(arguments, Ini(), [] { return std::string(); });
    EXPECT_EQ(text.exitCode, c.refused ? 1 : 0) << c.what;
    // The line break in front ties the match to the start of a table row, as [Kunde] might also
    // stand elsewhere in the report. The ASSERT is needed because the position is used for
    // arithmetic right after.
    const std::size_t row = text.out.find(u"\n[Kunde]");
    ASSERT_NE(row, std::u16string::npos) << c.what << testing::PrintToString(text.out);
    const std::u16string kunde = text.out.substr(row + 1, text.out.find(u'\n', row + 1) - row - 1);
    // The note stands in the last column, beside the value.
    EXPECT_NE(kunde.find(u"  \u0150rs \u00c9va"), std::u16string::npos) << c.what;
    // A row without a note must not end with it, so this checks presence and absence alike. The
    // heading of the note column is likewise expected only when there is something to note.
    EXPECT_EQ(kunde.ends_with(u"  " + note), c.refused) << c.what << testing::PrintToString(kunde);
    EXPECT_EQ(text.out.find(u"Merknad\n") != std::u16string::npos, c.refused) << c.what;
    // No printer file may appear: the check is given none to write, and the run above was refused
    // before it made one.
    EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn"))) << c.what;

    arguments.push_back(u"--json");
    const auto json = nlohmann::json::parse(
        Utf16ToUtf8(RunCommandLine(arguments, Ini(), [] { return std::string(); }).out));
    const auto& data = json["data"][0];
    // Kunde is the first placeholder in each template. A missing "notes" reads as an empty text
    // here, so the case without a note needs no check of its own.
    EXPECT_EQ(data["placeholders"][0].value("notes", ""), c.refused ? Utf16ToUtf8(note) : "")
        << c.what;
    // The template of the last case has a single placeholder, so the size is tested before the
    // second is looked at. Ordrenr holds a dash that Windows-1252 has and must not be noted.
    EXPECT_FALSE(data["placeholders"].size() > 1 && data["placeholders"][1].contains("notes"))
        << c.what;
    EXPECT_EQ(data["complete"], !c.refused) << c.what;
    EXPECT_EQ(json["complete"], !c.refused) << c.what;
  }
}

// The same wrong word gives exit code 1 when it stands in the settings and 2 when it is given as
// an option, where the message also points to --help.
TEST_F(TemplateEncodingTest, AnUnknownEncodingIsAFailureWithAClearMessage) {
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
  WriteBytes(Ini(), "[Program]\r\nTegnsett=latin1\r\n");
  auto result = Run(dir_.File(u"mal.zpl"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')),
            u"Tegnsett \u00ablatin1\u00bb i [Program] er ugyldig (bruk Mal for malens eget "
            u"tegnsett eller UTF-8)");
  EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn")));

  // The bad setting is removed first, so that the second failure can only come from the option.
  WriteBytes(Ini(), "");
  result = Run(dir_.File(u"mal.zpl"), {u"--encoding", u"latin1"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            u"tandrel-cli: --encoding tar template (malens eget tegnsett) eller utf-8\n"
            u"Pr\u00f8v \u00abtandrel-cli --help\u00bb for mer informasjon.\n");
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

// Offers both remedies because the template is 8-bit: ^CI28 suits a file written as UTF-8, while
// Tegnsett=Mal keeps the bytes that ^CI27 announces.
constexpr char16_t kCi27Warning[] =
    u"Advarsel: Malen er ZPL og velger et enkeltbyte-tegnsett med ^CI27 p\u00e5 linje 2, men "
    u"printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da skriver ut feil; "
    u"skriv ^CI28 i malen, eller sett Tegnsett=Mal under [Program] (--encoding template)\n";

TEST_F(TemplateEncodingTest, AZplTemplateWithASingleByteCodePageIsWarnedOfUtf8Text) {
  const std::u16string zpl = test::TestDataFile(u"zpl-ci27.zpl");
  auto result = Run(zpl, {u"--strict"});
  EXPECT_EQ(result.exitCode, 0);
  // Compared in full, which also shows that --strict adds no refusal and that the template's own ø
  // brings no second warning about changed bytes.
  EXPECT_EQ(result.err, kCi27Warning);
  // The printer file holds the value and the template's own "ø" as UTF-8.
  const std::string utf8 = ReadBytes(dir_.File(u"ut.prn"));
  EXPECT_NE(utf8.find("^FDMottaker: \xC3\x85se Kj\xC3\xA6rstad-\xC3\x98"
                      "deg\xC3\xA5rd^FS"),
            std::string::npos);
  EXPECT_NE(utf8.find("F\xC3\xB8rsteklasses"), std::string::npos);

  // In the template's code page: no warning, every byte as the printer reads it.
  result = Run(zpl, {u"--encoding", u"template"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, u"");
  const std::string ansi = ReadBytes(dir_.File(u"ut.prn"));
  EXPECT_NE(ansi.find("^FDMottaker: " + kKunde + "^FS"), std::string::npos);
  // The euro sign is the single byte 80 in Windows-1252, against the three bytes E2 82 AC it has
  // in the data.
  EXPECT_NE(ansi.find("^FDPris: 89,90 \x80^FS"), std::string::npos);
  EXPECT_NE(ansi.find("F\xF8rsteklasses"), std::string::npos);

  // The report notes it too.
  result = RunCommandLine({u"--check", u"--mal", zpl, u"--xml", dir_.File(u"ordre.xml")}, Ini(),
                          [] { return std::string(); });
  EXPECT_NE(result.out.find(u"\nMerknad: Malen er ZPL og velger et enkeltbyte-tegnsett med ^CI27 "
                            u"p\u00e5 linje 2,"),
            std::u16string::npos);
}

TEST_F(TemplateEncodingTest, OnlyZplWithoutUtf8AndWithTextBeyondAsciiIsWarned) {
  // A warning takes three things together: a ZPL template, no ^CI28 or ^CI29 in force, and a
  // character beyond ASCII in the result. Each silent case lacks one of them. In the last case the
  // value is ASCII and the Ø comes from the template itself, which is enough.
  const struct {
    const char* what;
    std::string mal;
    std::u16string err;
  } cases[] = {
      {"^CI28", "^XA\r\n^CI28\r\n^FD[Kunde]^FS\r\n^XZ", u""},
      {"^CI0 then ^CI28", "^XA^CI0\r\n^CI28^FD[Kunde]^FS^XZ", u""},
      {"UTF-16 set ^CI29", "^XA^CI29^FD[Kunde]^FS^XZ", u""},
      {"not ZPL", "N\r\nA50,50,0,4,1,1,N,\"[Kunde]\"\r\nP1", u""},
      {"ASCII only", "^XA^CI0^FD[Ordrenr]^FS^XZ", u""},
      {"no ^CI", "^XA\r\n^FD[Kunde]^FS\r\n^XZ",
       u"Advarsel: Malen er ZPL og har ingen ^CI, s\u00e5 skriveren bruker et enkeltbyte-tegnsett, "
       u"men printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da skriver ut "
       u"feil; skriv ^CI28 i malen, eller sett Tegnsett=Mal under [Program] (--encoding "
       u"template)\n"},
      {"^CI0 on line 3", "^XA\r\n^FO0,0\r\n^CI0,21,36\r\n^FD[Ordrenr] \xC3\x98^FS^XZ",
       // A UTF-8 template stays UTF-8 under Tegnsett=Mal: that is no advice for it.
       u"Advarsel: Malen er ZPL og velger et enkeltbyte-tegnsett med ^CI0 p\u00e5 linje 3, men "
       u"printerfilen har tegn utenfor ASCII skrevet som UTF-8, som skriveren da skriver ut feil; "
       u"skriv ^CI28 i malen\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"mal.zpl"), c.mal);
    const auto result = Run(dir_.File(u"mal.zpl"));
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
}

TEST_F(TemplateEncodingTest, BinaryDataInATemplateWrittenAsUtf8IsWarnedOf) {
  const std::u16string job = test::TestDataFile(u"epl2-logo.epl");
  // --strict is given to show that binary data in the template is a matter for a warning, not a
  // refusal.
  auto result = Run(job, {u"--strict"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            u"Advarsel: Malen har bin\u00e6re data (fra linje 5), og 261 byte fra 0x80 og opp "
            u"blir endret n\u00e5r printerfilen skrives som UTF-8; sett Tegnsett=Mal under "
            u"[Program] (--encoding template) for \u00e5 skrive malens byte uendret\n");
  // Each byte from 0x80 up becomes a character that takes two or three bytes in UTF-8, so the file
  // written this way outgrows the template.
  EXPECT_GT(ReadBytes(dir_.File(u"ut.prn")).size(), ReadBytes(job).size());

  result = Run(job, {u"--encoding", u"template"});
  EXPECT_EQ(result.err, u"");
  // 8-bit text alone, or control bytes alone, is no binary data; the 8-bit text is still
  // changed by UTF-8, and said so.
  const struct {
    std::string mal;
    std::u16string err;
  } cases[] = {
      {"^FDR\xF8r [Kunde]^FS",
       u"Advarsel: Malen er lest som ANSI og har 1 tegn fra 0x80 og opp (fra linje 1: "
       u"\u00ab^FDR\u00f8r [Kunde]^FS\u00bb), som blir endret n\u00e5r printerfilen skrives som "
       u"UTF-8; sett Tegnsett=Mal under [Program] (--encoding template) for \u00e5 skrive malens "
       u"byte uendret\n"},
      {"\x02L\r\nH07\r\n[Ordrenr]\x1B", u""},
      // A NUL and control bytes in a row in a template of ASCII bytes: nothing UTF-8 changes.
      {std::string("^FDA\0\x01\x02[Ordrenr]^FS", 19), u""},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"mal.txt"), c.mal);
    result = Run(dir_.File(u"mal.txt"));
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace tandrel
