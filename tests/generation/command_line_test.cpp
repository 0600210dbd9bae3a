/*
 * Calls the command line's entry function in-process on files in a temporary directory and checks
 * the exit code, the two output texts and the bytes of the printer file. The fixture writes a
 * settings file and a data file, and a test that needs a template writes its own before it builds
 * the arguments. Success gives 0, a failed run 1 and wrong usage 2, with failures told in the
 * error text alone.
 */
#include <gtest/gtest.h>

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

class CommandLineTest : public testing::Test {
 protected:
  // The body may use dir_ although it is declared last, since members are initialised before a
  // constructor's body runs.
  CommandLineTest() {
    WriteBytes(dir_.File(u"Tandrel.ini"),
               // Windows-1252, as Windows reads a settings file without a mark.
               "; fallback values\r\n[Variabler]\r\nSted = Troms\xF8\r\n");
    WriteBytes(dir_.File(u"ordre.xml"), "<variable name=\"Kunde\">Firma AS</variable>");
  }

  CommandLineResult Run(std::vector<std::u16string> arguments) {
    return RunCommandLine(arguments, dir_.File(u"Tandrel.ini"));
  }

  // Builds the three required options. The template is only named here, so a name that was never
  // written gives the missing-file case.
  std::vector<std::u16string> Files(const char16_t* mal) {
    return {u"--mal",     dir_.File(mal),      u"--xml", dir_.File(u"ordre.xml"),
            u"--printer", dir_.File(u"ut.prn")};
  }

  test::TempDir dir_;
};

TEST_F(CommandLineTest, GeneratesFromEveryTemplateEncodingAsUtf8WithoutMark) {
  const struct {
    const char* what;
    // A std::string rather than a C string, because ASCII letters in UTF-16 carry zero bytes: "["
    // is 5B 00 in little endian.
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
    // Each round writes over the same template and printer file, so later rounds also replace an
    // existing output.
    WriteBytes(dir_.File(u"mal.zpl"), t.bytes);
    const auto result = Run(Files(u"mal.zpl"));
    EXPECT_EQ(result.exitCode, 0) << t.what << ": " << testing::PrintToString(result.err);
    EXPECT_EQ(result.out, u"Printerfil generert!\n") << t.what;
    // Kunde comes from the XML and Sted from the settings file, whose single byte F8 must come out
    // as C3 B8.
    EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "Firma AS, R\xC3\xB8r Troms\xC3\xB8") << t.what;
  }
  // The settings file is read for fallback values but never written.
  EXPECT_EQ(ReadBytes(dir_.File(u"Tandrel.ini")), ini);
}

TEST_F(CommandLineTest, QuietPrintsNothingAndAnotherSettingsFileCanBeNamed) {
  WriteBytes(dir_.File(u"mal.zpl"), "[Sted]");
  WriteBytes(dir_.File(u"annen.ini"), "[Variabler]\nSted=Alta\n");
  auto arguments = Files(u"mal.zpl");
  // The settings path is joined to its option with "=", while Files passes values as separate
  // arguments. Alta instead of the fixture's place name proves that the named file is used.
  arguments.insert(arguments.end(), {u"--quiet", u"--ini=" + dir_.File(u"annen.ini")});
  const auto result = Run(arguments);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, u"");
  EXPECT_EQ(result.err, u"");
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), "Alta");
}

TEST_F(CommandLineTest, AFailurePrintsTheErrorBoxTextAndExitsWithOne) {
  const auto missing = Run(Files(u"mangler.zpl"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, u"");
  EXPECT_EQ(missing.err, u"The specified file was not found.\n");

  // The mark commits the file to UTF-8, where F8 is never a valid byte. Without a mark the same
  // byte is read as Windows-1252.
  WriteBytes(dir_.File(u"mal.zpl"), "\xEF\xBB\xBF\xF8");
  const auto invalid = Run(Files(u"mal.zpl"));
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_EQ(invalid.err,
            u"No mapping for the Unicode character exists in the target multi-byte code "
            u"page.\n");
  EXPECT_FALSE(test::Exists(dir_.File(u"ut.prn")));
}

TEST_F(CommandLineTest, WrongUsageExitsWithTwoAndShowsHowToUseIt) {
  // In order: no arguments, a required option left out, an option without its value, an unknown
  // option, and bare words without options.
  const std::vector<std::vector<std::u16string>> wrong = {
      {},
      {u"--mal", u"a", u"--xml", u"b"},
      {u"--mal", u"a", u"--xml", u"b", u"--printer"},
      {u"--mal", u"a", u"--xml", u"b", u"--printer", u"c", u"--ukjent"},
      {u"a", u"b", u"c"},
  };
  for (const auto& arguments : wrong) {
    const auto result = Run(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, u"");
    EXPECT_NE(result.err.find(u"Bruk: tandrel-cli --mal FIL --xml FIL --printer FIL"),
              std::u16string::npos);
  }
  EXPECT_FALSE(test::Exists(dir_.File(u"c")));
}

TEST_F(CommandLineTest, HelpAndVersionExitWithZero) {
  const auto help = Run({u"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with(u"Bruk: tandrel-cli"));
  const auto version = Run({u"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Adjacent literals are joined under the u prefix, so TANDREL_VERSION has to be a macro for a
  // string literal, not a variable.
  EXPECT_EQ(version.out, u"tandrel-cli " TANDREL_VERSION "\n");
}

}  // namespace
}  // namespace tandrel
