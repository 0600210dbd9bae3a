// Usage and messages of the command line that users tripped over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/file_paths.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::WriteBytes;

// Gives every test a template with one placeholder and a data file with its value, a pair that
// runs without warnings. What a test then sees on the error output comes from the one thing it
// changes.
class SmallThingsTest : public testing::Test {
 protected:
  SmallThingsTest() {
    WriteBytes(Ini(), "");
    WriteBytes(dir_.File(u"mal.zpl"), "[Kunde]");
    WriteBytes(dir_.File(u"ordre.xml"), "<variable name=\"Kunde\">Firma AS</variable>");
  }

  std::u16string Ini() const { return dir_.File(u"Tandrel.ini"); }

  // Takes the full argument list, since these tests vary the paths of the template, the data and
  // the printer file themselves.
  CommandLineResult Run(const std::vector<std::u16string>& arguments) {
    return RunCommandLine(arguments, Ini(), [] { return std::string(); });
  }

  test::TempDir dir_;
};

TEST_F(SmallThingsTest, TheTemplateFromStandardInputIsWrongUsage) {
  const auto result =
      Run({u"--mal", u"-", u"--xml", dir_.File(u"ordre.xml"), u"--printer", dir_.File(u"ut")});
  EXPECT_EQ(result.exitCode, 2);
  // The whole error text of wrong usage: the problem on the first line, then a hint to --help.
  EXPECT_EQ(result.err,
            u"tandrel-cli: --mal - kan ikke brukes: malen m\u00e5 v\u00e6re en fil\n"
            u"Pr\u00f8v \u00abtandrel-cli --help\u00bb for mer informasjon.\n");
}

// A settings file the user named is expected to exist, so its absence is told, but the run still
// goes on and writes the printer file.
TEST_F(SmallThingsTest, AMissingSettingsFileNamedByIniIsWarnedOf) {
  const std::u16string missing = dir_.File(u"mangler.ini");
  auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                     u"--printer", dir_.File(u"ut.prn"), u"--ini", missing});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err,
            u"Advarsel: innstillingsfilen finnes ikke: " + ExpandFileName(missing) + u"\n");
  // Reading the settings must not create the file, or a misspelled name would go unnoticed from
  // the second run on.
  EXPECT_FALSE(test::Exists(missing));
  // The file is still missing, so the silence is the work of --quiet.
  result = Run({u"--quiet", u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                u"--printer", dir_.File(u"ut.prn"), u"--ini", missing});
  EXPECT_EQ(result.err, u"");
  // The default settings file may well be missing: nothing is said.
  result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"), u"--printer",
                dir_.File(u"ut.prn")});
  EXPECT_EQ(result.err, u"");
}

// Both mentions would give the same printer file, ordre.prn, from the {navn} pattern. The run
// stops before it writes anything, and names the file once as the user gave it and once expanded.
TEST_F(SmallThingsTest, TheSameDataFileTwiceIsSaidOnceInPlainWords) {
  const auto result =
      Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"), u"--xml",
           dir_.File(u"ordre.xml"), u"--printer", dir_.File(u"{navn}.prn")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, u"Datafilen \u00ab" + dir_.File(u"ordre.xml") +
                            u"\u00bb er nevnt mer enn \u00e9n gang; ingen printerfil er skrevet.\n"
                            u"xml: " +
                            ExpandFileName(dir_.File(u"ordre.xml")) + u"\n");
  EXPECT_FALSE(test::Exists(dir_.File(u"ordre.prn")));
}

TEST_F(SmallThingsTest, ABlankPathIsShownAsGiven) {
  for (const std::u16string blank : {u"", u"  "}) {
    const auto result =
        Run({u"--mal", blank, u"--xml", dir_.File(u"ordre.xml"), u"--printer", dir_.File(u"ut")});
    // An empty path is still a value, so this is a failed run with code 1 and not wrong usage with
    // code 2.
    EXPECT_EQ(result.exitCode, 1);
    // The blanks must come back untrimmed, between the label and the line break.
    EXPECT_TRUE(result.err.ends_with(u"\nmal: " + blank + u"\n"))
        << testing::PrintToString(result.err);
  }
}

TEST_F(SmallThingsTest, NoWarningsAboutAPrinterFileThatWasNotWritten) {
  // [Ukjent] has no value in the data, which would give a warning if the file were written. The
  // printer file lies in a folder that does not exist, so writing fails, and the error must stand
  // alone.
  WriteBytes(dir_.File(u"mal.zpl"), "[Kunde] [Ukjent]");
  const auto result = Run({u"--mal", dir_.File(u"mal.zpl"), u"--xml", dir_.File(u"ordre.xml"),
                           u"--printer", dir_.File(u"finnes-ikke/ut.prn")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.find(u"Advarsel"), std::u16string::npos)
      << testing::PrintToString(result.err);
}

}  // namespace
}  // namespace tandrel
