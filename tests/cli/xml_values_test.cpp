// Values from XML written by a library, and data files in another shape.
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

// Runs the command line in process on small templates and data files, then compares exit codes,
// messages and the bytes of the printer file. A fresh fixture for each test writes an empty
// settings file and a four-field template into its own folder. Tests overwrite either file before
// calling Run, which passes both on by path. They cover values taken as written and decoded as
// XML, then brackets, control bytes and data without variables.
class XmlValuesTest : public testing::Test {
 protected:
  XmlValuesTest() {
    WriteBytes(Ini(), "");
    WriteBytes(dir_.File(u"mal.zpl"),
               "^XA\r\n^CI28\r\n^FD[Kunde]^FS\r\n^FD[Vare]^FS\r\n^FD[Merknad]^FS\r\n"
               "^FD[Ordrenr]^FS\r\n^XZ\r\n");
  }

  std::u16string Ini() const { return dir_.File(u"Tandrel.ini"); }

  // The template and the data file come first, and the test's own switches follow, so a test lists
  // only what differs.
  CommandLineResult Run(const std::u16string& xml, std::vector<std::u16string> more) {
    std::vector<std::u16string> arguments = {u"--mal", dir_.File(u"mal.zpl"), u"--xml", xml};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCommandLine(arguments, Ini(), [] { return std::string(); });
  }

  test::TempDir dir_;
};

TEST_F(XmlValuesTest, DecodeXmlReadsEntitiesCdataAndCommentsAsXml) {
  const std::u16string xml = test::TestDataFile(u"ordre-entiteter.xml");
  // Only XML's own rules count as decoding: &#xF8; becomes the UTF-8 bytes C3 B8 and &lt; becomes
  // <, while &copy;, which XML does not predefine, stays. &oslash; stays too, because it stands
  // inside CDATA, where nothing is an entity.
  const std::string decoded =
      "^XA\r\n^CI28\r\n^FDHansen & S\xC3\xB8nn AS^FS\r\n^FDBrunost <G35> & flatbr&oslash;d^FS\r\n"
      "^FD<Skj\xC3\xB8rt> \"Haster\" 'Ja' &copy;^FS\r\n^FD40117^FS\r\n^XZ\r\n";
  auto result = Run(xml, {u"--printer", dir_.File(u"ut.prn"), u"--decode-xml"});
  EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(result.err);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), decoded);

  // The setting alone must give the same bytes as the switch did with empty settings.
  WriteBytes(Ini(), "[Program]\r\nTolkXml=1\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), decoded);

  // By default the values are taken as written: the documented rule.
  WriteBytes(Ini(), "[Program]\r\nTolkXml=0\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  // Taken as written, the first Kunde is the one inside an XML comment. The Vare value keeps its
  // CDATA markers, and everything from their first "[" to the next "]" is removed as if it were a
  // placeholder, which leaves "<!]>".
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")),
            "^XA\r\n^CI28\r\n^FDGammel kunde^FS\r\n^FD<!]>^FS\r\n"
            "^FD&lt;Skj&#xF8;rt&gt; &quot;Haster&quot; &apos;Ja&apos; &copy;^FS\r\n"
            "^FD40117^FS\r\n^XZ\r\n");

  WriteBytes(Ini(), "[Program]\r\nTolkXml=ja\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 1);
  // Only the first line of the error is compared; whatever follows it is left open.
  EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')),
            u"TolkXml \u00abja\u00bb i [Program] er ugyldig (bruk 1 for \u00e5 tolke verdiene som "
            u"XML eller 0)");
}

TEST_F(XmlValuesTest, CheckNotesValuesTakenAsWrittenFromCommentsAndRepeatedNames) {
  const std::u16string xml = test::TestDataFile(u"ordre-entiteter.xml");
  const auto result = Run(xml, {u"--check"});
  // Gives the whole report line that begins with the text, without its newlines. In "A\n[Kunde]
  // x\nB" the match is at 1 and the next newline at 11, so 9 characters are taken. A missing line
  // gives an empty string, which fails the ends_with checks below.
  const auto row = [&](const std::u16string& start) {
    const std::size_t at = result.out.find(u"\n" + start);
    return at == std::u16string::npos
               ? std::u16string()
               : result.out.substr(at + 1, result.out.find(u'\n', at + 1) - at - 1);
  };
  // The heading ends its line here, so the placeholder [Merknad], followed by "]", cannot match by
  // mistake.
  EXPECT_NE(result.out.find(u"Merknad\n"), std::u16string::npos)
      << testing::PrintToString(result.out);
  // Two notes on one row are joined by "; ". The repeat is counted because the commented-out Kunde
  // is also seen.
  EXPECT_TRUE(row(u"[Kunde]")
                  .ends_with(u"  st\u00e5r i en XML-kommentar (TolkXml=1 eller --decode-xml hopper "
                             u"over den); navnet "
                             u"st\u00e5r flere ganger i XML-filen; den f\u00f8rste gjelder"));
  EXPECT_TRUE(
      row(u"[Merknad]")
          .ends_with(
              u"&lt;Skj&#xF8;rt&gt; &quot;Haster&quot; &apos;Ja&apos; &copy;  skrives som den "
              u"st\u00e5r, med XML-koder (TolkXml=1 eller --decode-xml tolker dem)"));
  EXPECT_TRUE(
      row(u"[Ordrenr]")
          .ends_with(u"navnet st\u00e5r flere ganger i XML-filen; den f\u00f8rste gjelder"));
  // The CDATA markers' "[" swallowed text up to the next "]": the report says so.
  EXPECT_NE(result.out.find(u"\n\u00ab[\u00bb i verdien av [Vare] har ingen egen \u00ab]\u00bb og "
                            u"tok med seg 37 tegn frem til neste \u00ab]\u00bb"),
            std::u16string::npos);

  // Read as XML: only the repeat is worth a note.
  const auto decoded = Run(xml, {u"--check", u"--decode-xml", u"--json"});
  const auto json = nlohmann::json::parse(Utf16ToUtf8(decoded.out));
  for (const auto& placeholder : json["data"][0]["placeholders"]) {
    // Compares both ways: Ordrenr must have notes and the others must not. Kunde loses its repeat
    // note too, as decoding skips the occurrence in the comment.
    EXPECT_EQ(placeholder.contains("notes"), placeholder["name"] == "Ordrenr") << placeholder;
  }
  // Data without these constructs: the report is as it always was.
  WriteBytes(dir_.File(u"enkel.xml"), "<variable name=\"Kunde\">Firma AS</variable>");
  const auto plain = Run(dir_.File(u"enkel.xml"), {u"--check"}).out;
  EXPECT_NE(plain.find(u"Verdi\n"), std::u16string::npos);
  EXPECT_EQ(plain.find(u"Merknad\n"), std::u16string::npos);
}

TEST_F(XmlValuesTest, AStrayBracketSaysWhatItSwallowed) {
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^CI28\r\n^FD[Vare]^FS\r\n^FDPris: [Pris]^FS\r\n^XZ");
  WriteBytes(dir_.File(u"data.xml"),
             "<variable name=\"Vare\">Brunost [Tine</variable><variable "
             "name=\"Pris\">89,90</variable>");
  // The count leaves out the outer brackets: "Tine", "^FS", the line break, "^FDPris: " and
  // "[Pris" are 4 + 3 + 2 + 9 + 5 = 23. The line break is shown as \x0D\x0A to keep the message on
  // one line.
  const std::u16string swallowed =
      u"\u00ab[\u00bb i verdien av [Vare] har ingen egen \u00ab]\u00bb og tok med seg 23 tegn "
      u"frem til neste \u00ab]\u00bb, ogs\u00e5 plassholderen [Pris]: "
      u"\u00ab[Tine^FS\\x0D\\x0A^FDPris: [Pris]\u00bb";
  auto result = Run(dir_.File(u"data.xml"), {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, u"Advarsel: " + swallowed + u"; alt dette er fjernet\n");
  // The first field's ^FS went with the swallowed text, so the ^FS after [Pris] now closes it, and
  // the price is not printed.
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "^XA^CI28\r\n^FDBrunost ^FS\r\n^XZ");
  result = Run(dir_.File(u"data.xml"), {u"--check"});
  EXPECT_NE(result.out.find(u"\n" + swallowed + u"; alt dette er fjernet\n"), std::u16string::npos);

  // In the template itself, the line of the "[" is named.
  WriteBytes(dir_.File(u"mal.zpl"), "^XA\r\n^FD[Vare^FS\r\n^FD[Pris]^FS^XZ");
  // With --strict the same kind of finding stops the run instead of being a warning. The 17
  // characters are "Vare", "^FS", the line break, "^FD" and "[Pris": 4 + 3 + 2 + 3 + 5.
  result = Run(dir_.File(u"data.xml"), {u"--printer", dir_.File(u"ut.prn"), u"--strict"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')),
            u"Printerfilen er ikke skrevet: \u00ab[\u00bb p\u00e5 linje 2 har ingen egen "
            u"\u00ab]\u00bb og tok med seg 17 tegn frem til neste \u00ab]\u00bb, ogs\u00e5 "
            u"plassholderen [Pris]: \u00ab[Vare^FS\\x0D\\x0A^FD[Pris]\u00bb.");
}

TEST_F(XmlValuesTest, ControlBytesInANameAreShownEscaped) {
  // The explicit length of 20 is needed because the name holds a zero byte, where a plain literal
  // would end. It must change along with the text.
  WriteBytes(dir_.File(u"mal.zpl"), std::string("^GFA,4,4,1,[\x1C\x01\x00\x7F]^FS", 20));
  WriteBytes(dir_.File(u"data.xml"), "<variable name=\"Kunde\">Firma AS</variable>");
  const auto result = Run(dir_.File(u"data.xml"), {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            u"Advarsel: [\\x1C\\x01\\x00\\x7F] p\u00e5 linje 1 har ingen verdi og er fjernet\n");
}

TEST_F(XmlValuesTest, DataInAnotherShapeIsWarnedOfOnce) {
  const std::u16string xml = test::TestDataFile(u"despatch-advice.xml");
  const std::u16string warning =
      u"Datafilen har ingen <variable name=\"\u2026\">, s\u00e5 ingen plassholder f\u00e5r "
      u"verdi fra den; verdiene ventes som <variable name=\"Kunde\">\u2026</variable>";
  auto result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 0);
  // The newline before the warning requires at least one other line ahead of it, so the general
  // warning comes last.
  EXPECT_TRUE(result.err.ends_with(u"\nAdvarsel: " + warning + u"\n"))
      << testing::PrintToString(result.err);
  result = Run(xml, {u"--check"});
  EXPECT_NE(result.out.find(u"\n" + warning + u"\n"), std::u16string::npos);

  // When every placeholder finds a value elsewhere, nothing is said.
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^FD[DagensDato]^FS^XZ");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.err, u"");
}

}  // namespace
}  // namespace tandrel
