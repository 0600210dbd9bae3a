/*
 * Runs the command line on small ZPL templates and checks what it says when a filled field does
 * not fit the label. The fixture writes one fixed template and the data of each case, and the
 * expected warnings follow from character widths and field positions that can be worked out by
 * hand. A value that does not fit is only warned of, so the tests also hold the exit code and the
 * printer file steady under the quiet and strict options. Barcodes and very large templates have
 * templates of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Font D advances 12 dots a character and is 18 dots high, so every width below is plain
// arithmetic.
constexpr char kTemplate[] =
    "^XA^CI28\r\n"
    "^PW200^LL200\r\n"
    "^FO10,10^ADN^FD[Kunde]^FS\r\n"
    "^FO10,40^FB120,2^ADN^FD[Merknad]^FS\r\n"
    "^FO170,100^ADR^FD[Sted]^FS\r\n"
    "^FO10,150^ADN^FD[Fornavn] [Etternavn]^FS\r\n"
    "^FO10,180^ADN^FDFast tekst^FS\r\n"
    "^XZ\r\n";

// Puts the texts into the XML as they are, so they must hold no markup. Etternavn is always
// Nordmann; navn fills only Fornavn, and the field with both names is 9 characters longer than
// navn.
std::string Values(const std::string& kunde, const std::string& merknad, const std::string& sted,
                   const std::string& navn) {
  return "<ordre><variable name=\"Kunde\">" + kunde + "</variable><variable name=\"Merknad\">" +
         merknad + "</variable><variable name=\"Sted\">" + sted +
         "</variable><variable name=\"Fornavn\">" + navn +
         "</variable><variable name=\"Etternavn\">Nordmann</variable></ordre>";
}

class FitWarningsTest : public testing::Test {
 protected:
  // Both files are rewritten on each call. --printer is not added here, so that the same helper
  // serves --check; a caller that wants a printer file names it in extra.
  CommandLineResult Run(const std::string& xml, std::vector<std::u16string> extra = {}) {
    WriteBytes(dir_.File(u"mal.zpl"), kTemplate);
    WriteBytes(dir_.File(u"ordre.xml"), xml);
    std::vector<std::u16string> arguments{u"--mal", dir_.File(u"mal.zpl"), u"--xml",
                                          dir_.File(u"ordre.xml")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunCommandLine(arguments, dir_.File(u"Tandrel.ini"), [] { return std::string(); });
  }

  test::TempDir dir_;
};

TEST_F(FitWarningsTest, NamesThePlaceholderTheLineTheLimitAndByHowMuch) {
  // Each excess is the field's start plus 12 dots a character, less the limit of 200. Kunde: 10 +
  // 20 × 12 = 250, 50 too far; the letters beyond ASCII count as one character each. Merknad: a
  // block of 120 dots holds 10 characters, so five words of four letters need three lines. Sted is
  // turned and runs downwards: 100 + 12 × 12 = 244, 44 too far. The full name: 10 + 26 × 12 = 322,
  // 122 too far.
  const struct {
    const char* what;
    std::string xml;
    std::u16string warnings;
  } cases[] = {
      {"every value fits", Values("Ås AS", "Ring før", "Oslo", "Kari"), u""},
      {"20 characters end 50 dots past ^PW 200",
       Values("Blåbær Rørlegger AS!", "Ring før", "Oslo", "Kari"),
       u"Advarsel: Verdien av [Kunde] p\u00e5 malens linje 3 f\u00e5r ikke plass: feltet "
       u"g\u00e5r 50 punkter forbi utskriftsbredden (^PW)\n"},
      {"three lines in a block of two", Values("Ås AS", "aaaa bbbb cccc dddd eeee", "Oslo", "Kari"),
       u"Advarsel: Verdien av [Merknad] p\u00e5 malens linje 4 f\u00e5r ikke plass: "
       u"tekstblokken (^FB) har 2 linjer, teksten trenger 3, s\u00e5 1 linje skrives ikke ut\n"},
      {"a turned field runs 20 dots below ^LL 200",
       Values("Ås AS", "Ring før", "Kristiansand", "Kari"),
       u"Advarsel: Verdien av [Sted] p\u00e5 malens linje 5 f\u00e5r ikke plass: feltet "
       u"g\u00e5r 44 punkter under etikettlengden (^LL)\n"},
      {"two placeholders in one field", Values("Ås AS", "Ring før", "Oslo", "Kari-Mette Louise"),
       u"Advarsel: Verdiene av [Fornavn] og [Etternavn] p\u00e5 malens linje 6 f\u00e5r ikke "
       u"plass: feltet g\u00e5r 122 punkter forbi utskriftsbredden (^PW)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandLineResult result = Run(c.xml, {u"--printer", dir_.File(u"ut.prn")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, c.warnings);
    // The usual message is printed with or without warnings, which go to the error text only.
    EXPECT_EQ(result.out, u"Printerfil generert!\n");
  }
}

// --quiet shows no warning: a value that does not fit changes neither the printer file nor the
// exit code, and nothing is printed, also under --strict.
TEST_F(FitWarningsTest, QuietRunsWriteTheSameFileAndSayNothing) {
  const std::string xml =
      Values("Blåbær Rørlegger AS!", "aaaa bbbb cccc dddd eeee", "Oslo", "Kari");
  const CommandLineResult told = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  ASSERT_EQ(told.exitCode, 0);
  // Makes sure there is something to silence; otherwise the quiet runs below would pass without
  // proving anything.
  ASSERT_NE(told.err, u"");
  const std::string printerFile = ReadBytes(dir_.File(u"ut.prn"));
  // The first element names its type because nested braces alone give the loop nothing to deduce
  // the list's type from.
  for (const std::vector<std::u16string>& options :
       {std::vector<std::u16string>{u"--quiet"}, {u"--quiet", u"--strict"}, {u"-q"}}) {
    std::vector<std::u16string> extra = options;
    extra.insert(extra.end(), {u"--printer", dir_.File(u"stille.prn")});
    const CommandLineResult quiet = Run(xml, extra);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out + quiet.err, u"");
    // The quiet runs write to a file of another name, so the file from the run with warnings stays
    // as the measure.
    EXPECT_EQ(ReadBytes(dir_.File(u"stille.prn")), printerFile);
  }
}

TEST_F(FitWarningsTest, StrictRunsWriteTheFileAndCheckListsTheNotes) {
  const std::string xml = Values("Blåbær Rørlegger AS!", "Ring før", "Oslo", "Kari");
  // Strict control refuses misshapen data but not a value that is too wide: the file is written
  // and the run succeeds.
  const CommandLineResult strict = Run(xml, {u"--strict", u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(strict.exitCode, 0);
  EXPECT_NE(ReadBytes(dir_.File(u"ut.prn")).find("Blåbær"), std::string::npos);
  const CommandLineResult check = Run(xml, {u"--check"});
  EXPECT_NE(check.out.find(u"Merknad: Verdien av [Kunde] p\u00e5 malens linje 3 f\u00e5r ikke "
                           u"plass: feltet g\u00e5r 50 punkter forbi utskriftsbredden (^PW)\n"),
            std::u16string::npos)
      << std::string(check.out.begin(), check.out.end());
}

// A Code 128 of n letters is 11 modules each for its start, its letters and its check
// character and 13 for its stop: at ^BY2, 2 × (11 × (n + 2) + 13) dots wide, wider than its
// interpretation line of 12 dots a character.
TEST_F(FitWarningsTest, MeasuresABarcodeByTheBarsItsValueMakes) {
  WriteBytes(dir_.File(u"kode.zpl"),
             "^XA^CI28\r\n^PW200^LL300\r\n^FO10,10^BY2^BCN,50,Y,N^FD[Kode]^FS\r\n^XZ\r\n");
  // Five letters give 2 × (11 × 7 + 13) = 180 dots and ten give 2 × (11 × 12 + 13) = 290. Counted
  // as text, ten letters would be 120 dots and fit, so the second case passes only if the bars are
  // measured.
  const struct {
    const char* value;
    std::u16string warnings;
  } cases[] = {
      {"ABCDE", u""},  // 180 dots from x 10: ends at 190
      {"ABCDEFGHIJ",   // 290 dots: ends 100 dots past ^PW 200
       u"Advarsel: Verdien av [Kode] p\u00e5 malens linje 3 f\u00e5r ikke plass: feltet "
       u"g\u00e5r 100 punkter forbi utskriftsbredden (^PW)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteBytes(dir_.File(u"ordre.xml"),
               std::string("<ordre><variable name=\"Kode\">") + c.value + "</variable></ordre>");
    // Run is not used, as it would fill the fixture's own template instead of this one.
    const CommandLineResult result =
        RunCommandLine({u"--mal", dir_.File(u"kode.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                        u"--printer", dir_.File(u"ut.prn")},
                       dir_.File(u"Tandrel.ini"), [] { return std::string(); });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, c.warnings);
  }
}

// A template of more than 1 MiB, a whole batch in one file, is filled at the speed of the disk:
// its fields are not measured, and the run says so.
TEST_F(FitWarningsTest, ATemplateOverOneMebibyteIsNotCheckedAndTheRunSaysSo) {
  std::string big;
  // Stops at the first size above 1 MiB, 1,048,576 bytes. A label is 44 bytes, so 23,832 of them
  // make 1,048,608.
  while (big.size() <= (1u << 20)) {
    big += "^XA^CI28^PW200^FO10,10^ADN^FD[Kunde]^FS^XZ\r\n";
  }
  WriteBytes(dir_.File(u"stor.zpl"), big);
  // This value runs 50 dots past ^PW200 when measured, as in the first test. That the only warning
  // is the one about size shows that the fields were left unmeasured.
  WriteBytes(dir_.File(u"ordre.xml"), Values("Blåbær Rørlegger AS!", "", "", ""));
  const CommandLineResult result =
      RunCommandLine({u"--mal", dir_.File(u"stor.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                      u"--printer", dir_.File(u"ut.prn")},
                     dir_.File(u"Tandrel.ini"), [] { return std::string(); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            u"Advarsel: Malen er st\u00f8rre enn 1 MiB; om verdiene f\u00e5r plass p\u00e5 "
            u"etiketten, er ikke sjekket\n");
  // The text searched for spans the end of one label and the start of the next, so the batch is
  // filled and still joined as before.
  EXPECT_NE(ReadBytes(dir_.File(u"ut.prn")).find("^FDBlåbær Rørlegger AS!^FS^XZ\r\n^XA"),
            std::string::npos);
}

}  // namespace
}  // namespace tandrel
