/*
 * Runs the command line in process through RunCommandLine and compares its exit code, its two text
 * streams, its printer bytes and the files it leaves in a temporary folder. The fixture writes a
 * settings file and a data file, a test adds templates or replaces those files, and Run passes the
 * arguments on with a stand-by source of standard input. Exit code 0 means success, 1 a failed run
 * or an incomplete check, and 2 wrong usage or a watched folder that does not exist. Messages are
 * compared word for word in most places, so a change of wording in the program must be made here
 * too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/file_paths.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"
#include "tandrel_version.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// googletest builds a new fixture for each test, so files and the input count do not carry over
// between tests. Within one test they do: cases in a loop share the same folder, and a file left
// by one case is seen by the next.
class CommandLineTest : public testing::Test {
 protected:
  // Kunde has its value in the data file and Sted in the settings file, so a template using both
  // shows that the two sources are combined. The spaces around the equals sign in the settings
  // line are not part of the value, as the expected outputs show.
  CommandLineTest() {
    WriteBytes(dir_.File(u"Tandrel.ini"),
               // Windows-1252, as Windows reads a settings file without a mark.
               "; fallback values\r\n[Variabler]\r\nSted = Troms\xF8\r\n");
    WriteBytes(dir_.File(u"ordre.xml"), "<variable name=\"Kunde\">Firma AS</variable>");
  }

  // Passes the fixture's settings file as the default, which --ini can replace. The input is
  // handed over as a function, so a test can tell whether standard input was read at all. The
  // function captures input by reference and is valid only while this call lasts.
  CommandLineResult Run(std::vector<std::u16string> arguments, std::string input = {}) {
    return RunCommandLine(arguments, dir_.File(u"Tandrel.ini"), [&] {
      ++inputReads_;
      return input;
    });
  }

  // The full path of a file as failures name it.
  std::u16string Full(const char16_t* name) { return ExpandFileName(dir_.File(name)); }

  // The arguments of an ordinary run, where only the template changes. The printer file is ut.prn
  // in the temporary folder, which is where the tests using this look for the result.
  std::vector<std::u16string> Files(const char16_t* mal) {
    return {u"--mal",     dir_.File(mal),      u"--xml", dir_.File(u"ordre.xml"),
            u"--printer", dir_.File(u"ut.prn")};
  }

  test::TempDir dir_;
  // Counts calls of the input function: usage errors must leave it at 0, and a piped run must
  // bring it to 1.
  int inputReads_ = 0;
};

// Five encodings of the same template must give the same output bytes, so the template's encoding
// and mark must not leak into the printer file.
TEST_F(CommandLineTest, GeneratesFromEveryTemplateEncodingAsUtf8WithoutMark) {
  const struct {
    const char* what;
    // Raw bytes, because the mark and the encoding are what differ. The two templates without a
    // mark can be told apart by content alone: the byte F8 does not occur in valid UTF-8, while C3
    // B8 is the UTF-8 form of the same letter.
    std::string bytes;
  } templates[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF[Kunde], R\xC3\xB8r [Sted]"},
      {"Windows-1252 without mark", "[Kunde], R\xF8r [Sted]"},
      {"UTF-8 without mark", "[Kunde], R\xC3\xB8r [Sted]"},
      {"UTF-16 LE", "\xFF\xFE" + EncodeUtf16(u"[Kunde], R\u00f8r [Sted]", false)},
      {"UTF-16 BE", "\xFE\xFF" + EncodeUtf16(u"[Kunde], R\u00f8r [Sted]", true)},
  };
  const std::string ini = ReadBytes(dir_.File(u"Tandrel.ini"));
  for (const auto& t : templates) {
    WriteBytes(dir_.File(u"mal.zpl"), t.bytes);
    const auto result = Run(Files(u"mal.zpl"));
    EXPECT_EQ(result.exitCode, 0) << t.what << ": " << testing::PrintToString(result.err);
    EXPECT_EQ(result.out, u"Printerfil generert!\n") << t.what;
    // The letter stored as F8 in the settings file comes out as C3 B8, so values are converted
    // along with the template's own text.
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "Firma AS, R\xC3\xB8r Troms\xC3\xB8") << t.what;
  }
  // The settings file is read for fallback values but never written.
  EXPECT_EQ(ReadBytes(dir_.File(u"Tandrel.ini")), ini);
}

// Both ways of giving a value are used here: --mal takes the next argument, while --ini has it
// after an equals sign.
TEST_F(CommandLineTest, QuietPrintsNothingAndAnotherSettingsFileCanBeNamed) {
  WriteBytes(dir_.File(u"mal.zpl"), "[Sted]");
  WriteBytes(dir_.File(u"annen.ini"), "[Variabler]\nSted=Alta\n");
  auto arguments = Files(u"mal.zpl");
  arguments.insert(arguments.end(), {u"--quiet", u"--ini=" + dir_.File(u"annen.ini")});
  const auto result = Run(arguments);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, u"");
  EXPECT_EQ(result.err, u"");
  // Alta instead of the fixture's value shows that the named settings file is used in place of the
  // default one.
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "Alta");
}

// Each case must end with code 1, nothing on standard output, and an error text followed by a line
// with a label and the full path of the file concerned. The label tells which input or output
// failed: mal, xml, printer or innstillinger.
TEST_F(CommandLineTest, AFailurePrintsTheErrorBoxTextAndTheFileItConcerns) {
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
  // The mark promises UTF-8 and F8 cannot occur there, so reading fails. A template without the
  // mark would be read as Windows-1252 instead, as the encoding test shows.
  WriteBytes(dir_.File(u"ugyldig.zpl"), "\xEF\xBB\xBF\xF8");
  // The picture is refused although the template used with it has no date placeholder, so the
  // setting is checked whether or not the run needs it.
  WriteBytes(dir_.File(u"dato.ini"), "[Program]\r\nDatoFormat=DD.MM.YYYY\r\n");
  const struct {
    const char* what;
    std::vector<std::u16string> arguments;
    std::u16string err;
  } cases[] = {
      {"missing template", Files(u"mangler.zpl"),
       u"The specified file was not found.\nmal: " + Full(u"mangler.zpl") + u"\n"},
      {"template that is not UTF-8 though marked so", Files(u"ugyldig.zpl"),
       u"No mapping for the Unicode character exists in the target multi-byte code page.\n"
       u"mal: " +
           Full(u"ugyldig.zpl") + u"\n"},
      {"missing data file",
       {u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"borte.xml"), u"--printer",
        dir_.File(u"ut.prn")},
       u"The specified file was not found.\nxml: " + Full(u"borte.xml") + u"\n"},
      {"printer file in a missing folder",
       {u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"), u"--printer",
        dir_.File(u"borte/ut.prn")},
       u"The specified path was not found.\nprinter: " + Full(u"borte/ut.prn") + u"\n"},
      {"invalid date picture in the settings file",
       {u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"), u"--printer",
        dir_.File(u"ut.prn"), u"--ini", dir_.File(u"dato.ini")},
       u"DatoFormat \u00abDD.MM.YYYY\u00bb i [Program] er ugyldig: \u00abDD\u00bb h\u00f8rer "
       u"ikke til et datoformat (bruk d, M og y, som i dd.MM.yyyy)\ninnstillinger: " +
           Full(u"dato.ini") + u"\n"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.out, u"") << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    // The cases share one folder, so a printer file wrongly written by any of them would also fail
    // the cases after it.
    EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn"))) << c.what;
  }
}

// Wrong usage ends with code 2, apart from the code 1 of a run that failed. The file names in the
// cases stand for nothing on disk: the problem must be found from the arguments, before a missing
// file could be reported.
TEST_F(CommandLineTest, WrongUsageSaysWhatIsWrongInOneLineAndExitsWithTwo) {
  // Each case has one expected problem, even where more could be said: of the three loose
  // arguments a, b and c, just the first is named. An argument beginning with two dashes is not
  // taken as a value, so --mal followed by --xml lacks its file, while a single dash is a value
  // meaning standard input. An empty value, as in --print-to=, counts as missing. The timeout must
  // be a bare number from 1 to 86400, so both 0 and 30s are refused.
  const struct {
    std::vector<std::u16string> arguments;
    std::u16string problem;
  } cases[] = {
      {{}, u"--mal og --xml m\u00e5 oppgis"},
      {{u"--mal", u"a", u"--xml", u"b"},
       u"--printer m\u00e5 oppgis (eller --print-to, --preview eller --check)"},
      {{u"--mal", u"a", u"--xml", u"b", u"--print-to", u"Zebra", u"--print-timeout", u"30s"},
       u"--print-timeout m\u00e5 v\u00e6re et antall sekunder fra 1 til 86400"},
      {{u"--mal", u"a", u"--xml", u"b", u"--print-to", u"Zebra", u"--print-timeout=0"},
       u"--print-timeout m\u00e5 v\u00e6re et antall sekunder fra 1 til 86400"},
      {{u"--mal", u"a", u"--xml", u"b", u"--print-to="}, u"--print-to mangler en skriver"},
      {{u"--mal", u"a", u"--xml", u"b", u"--print-to", u"A", u"--print-to", u"B"},
       u"--print-to er gitt mer enn \u00e9n gang"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer"}, u"--printer mangler en fil"},
      {{u"--mal", u"--xml", u"x", u"--printer", u"c"}, u"--mal mangler en fil"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--ukjent"},
       u"ukjent argument \u00ab--ukjent\u00bb"},
      {{u"a", u"b", u"c"}, u"ukjent argument \u00aba\u00bb"},
      {{u"--mal", u"a", u"--mal", u"b", u"--xml", u"b", u"--printer", u"c"},
       u"--mal er gitt mer enn \u00e9n gang"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--json"},
       u"--json brukes bare sammen med --check"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--strict=ja"},
       u"--strict tar ingen verdi"},
      {{u"--mal", u"a", u"--xml", u"-", u"--xml", u"b", u"--printer", u"{navn}.prn"},
       u"--xml - kan ikke brukes sammen med andre datafiler"},
      {{u"--mal", u"a", u"--xml", u"b", u"--xml", u"c", u"--printer", u"c"},
       u"med flere datafiler m\u00e5 --printer inneholde {navn}"},
      {{u"--mal", u"a", u"--xml", u"-", u"--printer", u"{navn}.prn"},
       u"{navn} kan ikke brukes med --xml -"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(c.problem);
    EXPECT_EQ(result.out, u"");
    // The problem stands between the program's name and a line pointing to --help, so the cases
    // list the middle part alone.
    EXPECT_EQ(result.err, u"tandrel-cli: " + c.problem +
                              u"\nPr\u00f8v \u00abtandrel-cli --help\u00bb for mer "
                              u"informasjon.\n");
  }
  EXPECT_FALSE(test::Exists(dir_.File(u"c")));
  // Some cases name standard input as the data file, yet it must not be read: a wrong command line
  // should not wait for input first.
  EXPECT_EQ(inputReads_, 0);
}

// The watched folder is deliberately not created. Were it looked at before the arguments were
// judged, the cases would end with the message about a missing folder instead of the usage problem
// expected here.
TEST_F(CommandLineTest, HotFolderUsageIsWrongBeforeAnyFolderIsTouched) {
  const std::u16string folder = dir_.File(u"inn");
  // A watched folder yields many data files, so --printer must contain {navn} to give each its own
  // name, even when --print-to is given as well. Options that belong to watching are refused
  // without --watch, and --xml and --check are refused with it.
  const struct {
    std::vector<std::u16string> arguments;
    std::u16string problem;
  } cases[] = {
      {{u"--watch", folder, u"--printer", u"{navn}.prn"},
       u"--watch m\u00e5 ha --mal og --printer (eller --print-to)"},
      {{u"--watch", folder, u"--print-to", u"Zebra"},
       u"--watch m\u00e5 ha --mal og --printer (eller --print-to)"},
      {{u"--watch", folder, u"--mal", u"a"},
       u"--watch m\u00e5 ha --mal og --printer (eller --print-to)"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"ut.prn"},
       u"med --watch m\u00e5 --printer inneholde {navn}"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"ut.prn", u"--print-to", u"Zebra"},
       u"med --watch m\u00e5 --printer inneholde {navn}"},
      {{u"--watch", folder, u"--mal", u"a", u"--print-to", u"Zebra", u"--print-timeout", u"0"},
       u"--print-timeout m\u00e5 v\u00e6re et antall sekunder fra 1 til 86400"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn", u"--xml", u"b"},
       u"--watch kan ikke brukes sammen med --xml eller --check"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn", u"--check"},
       u"--watch kan ikke brukes sammen med --xml eller --check"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--done", u"d"},
       u"--done, --failed, --settle og --lenient brukes bare sammen med --watch"},
      {{u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--lenient"},
       u"--done, --failed, --settle og --lenient brukes bare sammen med --watch"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn", u"--lenient", u"--strict"},
       u"--lenient og --strict kan ikke brukes sammen"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn", u"--settle", u"1s"},
       u"--settle m\u00e5 v\u00e6re et antall millisekunder"},
      {{u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn", u"--settle"},
       u"--settle mangler en verdi"},
      {{u"--watch", folder, u"--watch", folder, u"--mal", u"a", u"--printer", u"{navn}.prn"},
       u"--watch er gitt mer enn \u00e9n gang"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(c.problem);
    EXPECT_EQ(result.err, u"tandrel-cli: " + c.problem +
                              u"\nPr\u00f8v \u00abtandrel-cli --help\u00bb for mer "
                              u"informasjon.\n");
  }
  EXPECT_FALSE(test::Exists(folder));
}

// A missing template must stop the watcher at start instead of failing anew for each file that
// arrives.
TEST_F(CommandLineTest, HotFolderWithATemplateItCannotReadEndsAtOnceAsARunDoes) {
  const std::u16string folder = dir_.File(u"inn");
  // The folder has to exist here, or the watcher would stop with code 2 for that reason and the
  // template would not be what is tested.
  std::filesystem::create_directory(std::filesystem::path(folder));
  const auto watched = Run({u"--watch", folder, u"--mal", dir_.File(u"mangler.zpl"), u"--printer",
                            dir_.File(u"{navn}.prn")});
  const auto once = Run({u"--mal", dir_.File(u"mangler.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                         u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(watched.exitCode, 1);
  // Comparing with a single run keeps the two error texts the same without repeating the wording;
  // the next check makes sure that the text does name the template.
  EXPECT_EQ(watched.err, once.err);
  EXPECT_NE(watched.err.find(u"mal: " + Full(u"mangler.zpl")), std::u16string::npos);
  // The watcher must not have begun to set up its subfolder before the template was found
  // readable.
  EXPECT_FALSE(test::Exists(dir_.File(u"inn/ferdig")));
}

// A mistyped folder is not made and watched forever: the watcher refuses it at start.
TEST_F(CommandLineTest, HotFolderThatDoesNotExistIsRefusedAtStartAndNotMade) {
  // The template is readable, so the folder is the one thing left to refuse.
  WriteBytes(dir_.File(u"mal.zpl"), "^XA^FD[Kunde]^FS^XZ");
  const std::u16string folder = dir_.File(u"feilstavet");
  const auto watched = Run({u"--watch", folder, u"--mal", dir_.File(u"mal.zpl"), u"--printer",
                            dir_.File(u"{navn}.prn")});
  EXPECT_EQ(watched.exitCode, 2);
  // The code is that of wrong usage, but the text has neither the program's name in front nor the
  // pointer to --help.
  EXPECT_EQ(watched.err, u"Mappen \u00ab" + folder +
                             u"\u00bb finnes ikke; den lages ikke. Lag den, eller rett navnet.\n");
  EXPECT_FALSE(test::Exists(folder));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder)));
}

TEST_F(CommandLineTest, HelpAndVersionExitWithZero) {
  const auto help = Run({u"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with(u"Bruk: tandrel-cli"));
  // What a new user needs: the sources in their order, letter case, encodings, removal,
  // exit codes and the batch example, as this build's shell quotes it.
#ifdef _WIN32
  const char16_t* const batch =
      u"--xml \"ordrer\\*.xml\" --printer \"ut\\{navn}.prn\" --mal etikett.zpl";
#else
  // The quotes matter in a POSIX shell: unquoted, the pattern could be expanded before the program
  // sees it, and just the first file name would follow --xml. The program expands the pattern
  // itself.
  const char16_t* const batch = u"--xml 'ordrer/*.xml' --printer 'ut/{navn}.prn' --mal etikett.zpl";
#endif
  // Looks for fragments, so the help text may be reworded around them but must keep each of these.
  for (const char16_t* part : {u"1. XML-filen", u"2. dagens dato", u"3. seksjonen [Variabler]",
                               u"innstillingsfilen skiller ikke mellom store og sm\u00e5",
                               u"UTF-16 LE", u"ANSI", u"fjernes", u"Avslutningskoder", batch}) {
    EXPECT_NE(help.out.find(part), std::u16string::npos) << testing::PrintToString(part);
  }
  const auto version = Run({u"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Adjacent literals are joined by the compiler, with the unprefixed one taking the u prefix.
  // TANDREL_VERSION must therefore be a string literal without another prefix.
  EXPECT_EQ(version.out, u"tandrel-cli " TANDREL_VERSION "\n");
}

// Each template is run three ways: plainly, with --quiet and with --strict. The warnings column
// drives all three, since an empty one means that --strict must behave like the plain run.
TEST_F(CommandLineTest, WarnsOfWhatARunRemovedAndStrictRefusesIt) {
  // The misspelt [Kunder] is removed and leaves just the line break before it. The unclosed
  // bracket is different: nothing is removed, and ^FD[Kunde^FS stays as written, but it still
  // counts as a reason for --strict to refuse.
  const struct {
    const char* what;
    std::string mal;
    std::u16string warnings;  // on standard error, each after "Advarsel: "
    std::string printer;
  } cases[] = {
      {"every placeholder known", "[Kunde]\r\n[Sted]", u"", "Firma AS\r\nTroms\xC3\xB8"},
      {"a misspelt name", "[Kunde]\r\n[Kunder]",
       u"[Kunder] p\u00e5 linje 2 har ingen verdi og er fjernet", "Firma AS\r\n"},
      {"an open bracket", "[Kunde]\n\n^FD[Kunde^FS",
       u"\u00ab[\u00bb p\u00e5 linje 3 har ingen \u00ab]\u00bb; teksten fra den st\u00e5r som den "
       u"er",
       "Firma AS\n\n^FD[Kunde^FS"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir_.File(u"mal.zpl"), c.mal);
    // An older printer file is put in place first, so the test can tell a replaced file from one
    // left alone.
    test::WriteBytes(dir_.File(u"ut.prn"), "forrige");
    const auto normal = Run(Files(u"mal.zpl"));
    EXPECT_EQ(normal.exitCode, 0) << c.what;
    EXPECT_EQ(normal.out, u"Printerfil generert!\n") << c.what;
    EXPECT_EQ(normal.err, c.warnings.empty() ? u"" : u"Advarsel: " + c.warnings + u"\n") << c.what;
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), c.printer) << c.what;

    auto quietArguments = Files(u"mal.zpl");
    quietArguments.push_back(u"--quiet");
    const auto quiet = Run(quietArguments);
    EXPECT_EQ(quiet.exitCode, 0) << c.what;
    // --quiet silences the warnings too, not just the success line; joining the streams checks
    // both at once.
    EXPECT_EQ(quiet.out + quiet.err, u"") << c.what;

    // The earlier runs replaced the file, so the old content must be restored before checking that
    // a refusal keeps it.
    test::WriteBytes(dir_.File(u"ut.prn"), "forrige");
    auto strictArguments = Files(u"mal.zpl");
    strictArguments.push_back(u"--strict");
    const auto strict = Run(strictArguments);
    if (c.warnings.empty()) {
      EXPECT_EQ(strict.exitCode, 0) << c.what;
      EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), c.printer) << c.what;
    } else {
      EXPECT_EQ(strict.exitCode, 1) << c.what;
      EXPECT_EQ(strict.out, u"") << c.what;
      // Derives the refusal from the warning. "[Kunder] på linje 2 har ingen verdi og er fjernet"
      // loses its ending, since nothing was removed. The bracket warning lacks that ending, so
      // find gives npos and substr keeps it whole; the cut at the semicolon below then drops its
      // second half.
      const auto refusal = c.warnings.substr(0, c.warnings.find(u" og er fjernet"));
      EXPECT_EQ(strict.err, u"Printerfilen er ikke skrevet: " +
                                refusal.substr(0, refusal.find(u";")) + u".\nmal: " +
                                Full(u"mal.zpl") + u"\n")
          << c.what;
      // A refusal must leave the previous printer file as it was, neither emptied nor deleted.
      EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "forrige") << c.what;
    }
  }
}

// The setting has the effect of --strict with no such argument given, so the refusal must read the
// same way.
TEST_F(CommandLineTest, StrengInTheSettingsFileRefusesAsStrictDoes) {
  // This replaces the fixture's settings file and with it the value of Sted, so the template below
  // keeps to names that do not need it.
  WriteBytes(dir_.File(u"Tandrel.ini"), "[Program]\r\nStreng=1\r\n");
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde] [Kunder]");
  const auto result = Run(Files(u"mal.zpl"));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            u"Printerfilen er ikke skrevet: [Kunder] p\u00e5 linje 1 har ingen "
            u"verdi.\nmal: " +
                Full(u"mal.zpl") + u"\n");
  EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn")));
}

// A name with a control character that leads back to itself: the failure and the check's
// line show it escaped, never raw.
TEST_F(CommandLineTest, SelfReferenceWithAControlCharacterIsShownEscaped) {
  // The literal is split because b is a hexadecimal digit: written together, the escape would run
  // on into it and no longer mean the single character 1C. The same goes for the B in the data
  // file.
  WriteBytes(dir_.File(u"mal.zpl"),
             "^FD[a\x1C"
             "b]^FS");
  // The value refers to its own variable in other letter case, so the loop is found only if names
  // are matched without regard to case.
  WriteBytes(dir_.File(u"ordre.xml"),
             "<variable name=\"a\x1C"
             "b\">[A\x1C"
             "B]</variable>");
  // The doubled backslash makes the expected text hold the four visible characters \x1C, not the
  // control character. The placeholder is shown as spelt in the value, with capital letters.
  const std::u16string loop = u"Plassholderen [A\\x1CB] f\u00f8rer tilbake til seg selv";
  auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                     u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.starts_with(loop + u".\n")) << testing::PrintToString(result.err);
  // The same loop is reported in two places: a run fails with it on standard error, while a check
  // lists it in its report on standard output. Both end with code 1.
  result = Run({u"--check", u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find(u"\nSelvreferanse: " + loop + u"\n"), std::u16string::npos)
      << testing::PrintToString(result.out);
}

// Checks the same input as a text report and as JSON, then a template with nothing missing.
TEST_F(CommandLineTest, CheckReportsEveryPlaceholderAndWritesNothing) {
  WriteBytes(dir_.File(u"mal.zpl"),
             "\xEF\xBB\xBF[Kunde] [kunde]\r\n[Sted] [Kunder]\r\n[DagensDato]\r\n[");
  // The data file gives its own DagensDato, which must win over today's date. The value of Kunde
  // has a line break, to show how the two reports treat it.
  WriteBytes(dir_.File(u"ordre.xml"),
             "\xFF\xFE" + EncodeUtf16(u"<variable name=\"Kunde\">Firma AS\r\navd. 2</variable>"
                                      u"<variable name=\"DagensDato\">i dag</variable>",
                                      false));
  // No printer file is named, as --check does not need one.
  const std::vector<std::u16string> arguments = {u"--check", u"--mal", dir_.File(u"mal.zpl"),
                                                 u"--xml", dir_.File(u"ordre.xml")};
  const auto text = Run(arguments);
  // An incomplete result gives code 1, but it is a finding and not an error, so the report goes to
  // standard output and standard error stays empty.
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, u"");
  // A row stands for a name, not an occurrence: [Kunde] counts 2 with the spelling and line of its
  // first use. Its value is cut at the line break and ends with an ellipsis to keep the row on one
  // line. Kunde, Sted and DagensDato have values and Kunder has none, hence 3 of 4.
  EXPECT_EQ(text.out,
            u"mal: " + Full(u"mal.zpl") +
                u" (UTF-8 med merke)\n"
                u"innstillinger: " +
                Full(u"Tandrel.ini") +
                u"\n"
                u"\n"
                u"xml: " +
                Full(u"ordre.xml") +
                u" (UTF-16 LE)\n"
                u"Plassholder   Antall  Linje  Kilde                      Verdi\n"
                u"[Kunde]       2       1      XML                        Firma AS\u2026\n"
                u"[Sted]        1       2      innstillinger [Variabler]  Troms\u00f8\n"
                u"[Kunder]      1       2      ingen: fjernes\n"
                u"[DagensDato]  1       3      XML                        i dag\n"
                u"\u00ab[\u00bb p\u00e5 linje 4 har ingen \u00ab]\u00bb; teksten fra den st\u00e5r "
                u"som den er\n"
                u"3 av 4 plassholdere f\u00e5r en verdi.\n");
  EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn")));

  auto jsonArguments = arguments;
  jsonArguments.push_back(u"--json");
  const auto json = Run(jsonArguments);
  EXPECT_EQ(json.exitCode, 1);
  const auto report = nlohmann::json::parse(Utf16ToUtf8(json.out));
  EXPECT_EQ(report["template"]["encoding"], "utf-8-bom");
  EXPECT_EQ(report["settings"]["exists"], true);
  EXPECT_EQ(report["complete"], false);
  // The data files are a list in the report, so even a single one is reached by index.
  const auto& data = report["data"].at(0);
  EXPECT_EQ(data["xml"]["encoding"], "utf-16le");
  EXPECT_EQ(data["unclosedBracket"]["line"], 4);
  // The key is there with null when no loop was found.
  EXPECT_EQ(data["selfReference"], nullptr);
  EXPECT_EQ(data["placeholders"].size(), 4u);
  // Unlike the text report, JSON carries the whole value with its line break. Comparing parsed
  // objects makes the order of keys irrelevant, and in the raw string \r\n is decoded by the JSON
  // parser.
  EXPECT_EQ(data["placeholders"][0],
            nlohmann::json::parse(R"({"name": "Kunde", "count": 2, "line": 1, "source": "xml",
                                      "value": "Firma AS\r\navd. 2"})"));
  EXPECT_EQ(data["placeholders"][2]["source"], "none");

  // Everything known: exit code 0.
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde] [Sted]");
  // The data file still has DagensDato, which this template does not use; a variable left over
  // does not make the check incomplete.
  const auto complete = Run(arguments);
  EXPECT_EQ(complete.exitCode, 0);
  EXPECT_NE(complete.out.find(u"2 av 2 plassholdere f\u00e5r en verdi.\n"), std::u16string::npos);
}

// One failing data file must not stop the others, and the summary must count all of them.
TEST_F(CommandLineTest, BatchRunsEachDataFileOnItsOwnAndSumsUp) {
  std::filesystem::create_directories(dir_.Path() / "ordrer");
  std::filesystem::create_directories(dir_.Path() / "ut");
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
  WriteBytes(dir_.File(u"ordrer/a.xml"), "<variable name=\"Kunde\">A</variable>");
  WriteBytes(dir_.File(u"ordrer/b.xml"), "<variable name=\"Kunde\">B</variable>");
  WriteBytes(dir_.File(u"ordrer/c.xml"), "\xEF\xBB\xBF\xF8");  // not UTF-8: fails alone
  // Lies in the same folder but does not match *.xml, so it must not appear in any output or
  // count.
  WriteBytes(dir_.File(u"ordrer/notat.txt"), "");
  // Finds the separator the paths are built with. If File gives /tmp/t/ordrer (13 characters) for
  // the folder, the character at index 13 of /tmp/t/ordrer/x is the slash.
  const std::u16string sep = dir_.File(u"ordrer/x").substr(dir_.File(u"ordrer").size(), 1);
  const std::u16string ordrer = dir_.File(u"ordrer") + sep;
  const std::u16string printer = dir_.File(u"ut") + sep + u"{navn}.prn";
  // The first pattern matches a, b and c; the second matches nothing, which counts as a failure of
  // its own. With c unreadable that makes 2 files written and 2 failed.
  const auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", ordrer + u"*.xml", u"--xml",
                           ordrer + u"ingen*.xml", u"--printer", printer});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut/a.prn")), "A");
  EXPECT_EQ(ReadBytes(dir_.File(u"ut/b.prn")), "B");
  EXPECT_FALSE(test::Exists(dir_.File(u"ut/c.prn")));
  const std::u16string ut = dir_.File(u"ut") + sep;
  EXPECT_EQ(result.out, ordrer + u"a.xml: Printerfil generert! (" + ut + u"a.prn)\n" + ordrer +
                            u"b.xml: Printerfil generert! (" + ut + u"b.prn)\n");
  // Lines are prefixed with the data file or pattern they concern, both the message and the line
  // naming the file. Because something failed, the summary goes to standard error.
  EXPECT_EQ(result.err, ordrer +
                            u"c.xml: No mapping for the Unicode character exists in the target "
                            u"multi-byte code page.\n" +
                            ordrer + u"c.xml: xml: " + Full(u"ordrer/c.xml") + u"\n" + ordrer +
                            u"ingen*.xml: Ingen filer passer til \u00ab" + ordrer +
                            u"ingen*.xml\u00bb.\n" + ordrer + u"ingen*.xml: xml: " +
                            Full(u"ordrer/ingen*.xml") + u"\n" +
                            u"2 printerfiler generert, 2 feilet.\n");

  // All good: the summary on standard output, exit code 0; --quiet silences it.
  std::filesystem::remove(dir_.Path() / "ordrer" / "c.xml");
  // The question mark stands for one character, so ?.xml picks up a.xml and b.xml.
  const auto good =
      Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", ordrer + u"?.xml", u"--printer", printer});
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_EQ(good.err, u"");
  EXPECT_TRUE(good.out.ends_with(u"\n2 printerfiler generert, 0 feilet.\n"));
  const auto quiet = Run({u"--quiet", u"--mal", dir_.File(u"mal.zpl"), u"--xml", ordrer + u"?.xml",
                          u"--printer", printer});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out + quiet.err, u"");
}

// The printer files of a batch are put in place together; a printer file that cannot be
// made fails alone, and each data file's line tells its own outcome.
TEST_F(CommandLineTest, ABatchTellsEachPrinterFileItsOwnOutcome) {
  // A folder stands where the second printer file would go.
  std::filesystem::create_directories(dir_.Path() / "ut" / "ordre-b.prn");
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
  for (const char* name : {"a", "b", "c"}) {
    WriteBytes(dir_.File(u"ordre-" + Utf8ToUtf16(name) + u".xml"),
               std::string("<variable name=\"Kunde\">") + name + "</variable>");
  }
  // Takes the separator from the last position of File(u""), read out of the longer path; this
  // counts on File(u"") ending with it.
  const std::u16string sep = dir_.File(u"x").substr(dir_.File(u"").size() - 1, 1);
  const auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre-?.xml"),
                           u"--printer", dir_.File(u"ut") + sep + u"{navn}.prn"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut/ordre-a.prn")), "a");
  EXPECT_EQ(ReadBytes(dir_.File(u"ut/ordre-c.prn")), "c");
  // The exact set of names also shows that no temporary files are left behind. The name
  // ordre-b.prn is the folder made at the start.
  EXPECT_EQ(test::FolderNames(dir_.Path() / "ut"),
            (std::set<std::string>{"ordre-a.prn", "ordre-b.prn", "ordre-c.prn"}));
  const std::u16string ut = dir_.File(u"ut") + sep;
  EXPECT_EQ(result.out, dir_.File(u"ordre-a.xml: Printerfil generert! (") + ut + u"ordre-a.prn)\n" +
                            dir_.File(u"ordre-c.xml: Printerfil generert! (") + ut +
                            u"ordre-c.prn)\n");
  // The beginning and the end are checked separately, which leaves open the reason that stands
  // between them.
  EXPECT_TRUE(result.err.starts_with(dir_.File(u"ordre-b.xml: Cannot create file \"") + ut +
                                     u"ordre-b.prn\"."))
      << Utf16ToUtf8(result.err);
  EXPECT_TRUE(result.err.ends_with(u"\n" + dir_.File(u"ordre-b.xml: printer: ") +
                                   Full(u"ut/ordre-b.prn") +
                                   u"\n2 printerfiler generert, 1 feilet.\n"))
      << Utf16ToUtf8(result.err);
}

// {navn} is the data file's name without folder and extension, so a/ordre.xml and b/ordre.xml both
// lead to ordre.prn, and the second would overwrite the first.
TEST_F(CommandLineTest, TwoDataFilesForOnePrinterFileAreRefusedBeforeAnythingIsWritten) {
  std::filesystem::create_directories(dir_.Path() / "a");
  std::filesystem::create_directories(dir_.Path() / "b");
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
  WriteBytes(dir_.File(u"a/ordre.xml"), "<variable name=\"Kunde\">A</variable>");
  WriteBytes(dir_.File(u"b/ordre.xml"), "<variable name=\"Kunde\">B</variable>");
  WriteBytes(dir_.File(u"a/annen.xml"), "<variable name=\"Kunde\">C</variable>");
  // annen.xml comes first and clashes with nothing, yet it must not be written either: the names
  // are compared for the whole batch before the first file is made.
  const auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"a/annen.xml"),
                           u"--xml", dir_.File(u"a/ordre.xml"), u"--xml", dir_.File(u"b/ordre.xml"),
                           u"--printer", dir_.File(u"{navn}.prn")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, u"");
  EXPECT_EQ(result.err,
            u"Printerfilen ville bli skrevet b\u00e5de for \u00ab" + dir_.File(u"a/ordre.xml") +
                u"\u00bb og \u00ab" + dir_.File(u"b/ordre.xml") +
                u"\u00bb; ingen printerfil er skrevet.\nprinter: " + Full(u"ordre.prn") + u"\n");
  EXPECT_FALSE(test::Exists(dir_.File(u"annen.prn")));
  EXPECT_FALSE(test::Exists(dir_.File(u"ordre.prn")));
}

// A single dash stands for standard input after --xml and for standard output after --printer.
TEST_F(CommandLineTest, PipesReadTheDataFromStandardInputAndWriteThePrinterFileToOutput) {
  WriteBytes(dir_.File(u"mal.zpl"), "\xEF\xBB\xBF^FD[Kunde]^FS\r\n[Kunder]");
  // The piped data is UTF-16 with a mark, so standard input gets the same detection of encoding as
  // a data file.
  const auto result =
      Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", u"-", u"--printer", u"-"},
          "\xFF\xFE" + EncodeUtf16(u"<variable name=\"Kunde\">R\u00f8r AS</variable>", false));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(inputReads_, 1);
  // Standard output holds the printer file's bytes and nothing else; warnings go to errors.
  EXPECT_EQ(result.printerOutput, "^FDR\xC3\xB8r AS^FS\r\n");
  EXPECT_EQ(result.out, u"");
  EXPECT_EQ(result.err, u"Advarsel: [Kunder] p\u00e5 linje 2 har ingen verdi og er fjernet\n");

  // The input is marked as UTF-8 but is not valid, so the run fails after reading it.
  const auto invalid = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", u"-", u"--printer", u"-"},
                           "\xEF\xBB\xBF\xF8");
  EXPECT_EQ(invalid.exitCode, 1);
  // Nothing may be passed on from a failed run, or the receiver would get part of a label.
  EXPECT_EQ(invalid.printerOutput, "");
  // Standard input has no path, so the line naming the file says standard inn in its place.
  EXPECT_EQ(invalid.err,
            u"No mapping for the Unicode character exists in the target multi-byte code page.\n"
            u"xml: standard inn\n");
}

}  // namespace
}  // namespace tandrel
