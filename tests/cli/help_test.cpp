// What "tandrel-cli --help" tells, and what wrong usage of an option says is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

// For runs that end with the help text or a usage error. The settings file is a bare name, not one
// in a temporary folder, so a test that fills a template should call RunCommandLine with its own
// paths.
CommandLineResult RunWith(const std::vector<std::u16string>& arguments) {
  return RunCommandLine(arguments, u"Tandrel.ini", [] { return std::string(); });
}

// Both spellings of the option must give the full list.
TEST(HelpTest, ListsEveryOptionWithItsShortForm) {
  for (const char16_t* help : {u"--help", u"-h"}) {
    const auto result = RunWith({help});
    EXPECT_EQ(result.exitCode, 0);
    for (const std::u16string option :
         {u"--mal FIL", u"--xml FIL", u"--printer FIL", u"--print-to SKRIVER",
          u"--print-timeout SEKUNDER", u"--list-printers", u"--ini FIL", u"--check", u"--json",
          u"--strict", u"--encoding template", u"--decode-xml", u"--quiet, -q", u"--watch MAPPE",
          u"--done MAPPE", u"--failed MAPPE", u"--settle MS", u"--help, -h", u"--version"}) {
      // The line break and two spaces in front make sure that the option begins a line of its own
      // in the list; a mention inside an example or a sentence does not count.
      EXPECT_NE(result.out.find(u"\n  " + option), std::u16string::npos)
          << Utf16ToUtf8(help) << " " << Utf16ToUtf8(option);
    }
  }
}

TEST(HelpTest, SaysWhenAFileWithoutAMarkIsUtf8AndShowsThisBuildsExamples) {
  const std::u16string help = RunWith({u"--help"}).out;
  // The line break and indent are part of the expected text, so wrapping this paragraph of the
  // help differently means changing it here too.
  EXPECT_NE(help.find(u"En fil uten merke leses som UTF-8 n\u00e5r innholdet er gyldig UTF-8 og "
                      u"har\n  minst \u00e9n byte fra 0x80 og opp"),
            std::u16string::npos);
#ifdef _WIN32
  // The examples follow the platform: backslashes and double quotes on Windows, slashes and single
  // quotes elsewhere. The help must show its own form and leave out the other.
  const std::u16string own = u"--xml \"ordrer\\*.xml\" --printer \"ut\\{navn}.prn\"";
  const std::u16string other = u"--xml 'ordrer/*.xml'";
#else
  const std::u16string own = u"--xml 'ordrer/*.xml' --printer 'ut/{navn}.prn'";
  const std::u16string other = u"ordrer\\*.xml";
#endif
  EXPECT_NE(help.find(own), std::u16string::npos);
  EXPECT_EQ(help.find(other), std::u16string::npos);
}

TEST(HelpTest, AnOptionWithoutItsValueNamesWhatItLacks) {
  // An option lacks its value when it is last, and also when another option follows: in the
  // --failed case --mal is not taken for the name of the folder.
  const struct {
    std::vector<std::u16string> arguments;
    std::u16string problem;
  } cases[] = {
      {{u"--watch"}, u"--watch mangler en mappe"},
      {{u"--watch", u"inn", u"--mal", u"m", u"--printer", u"{navn}", u"--done"},
       u"--done mangler en mappe"},
      {{u"--watch", u"inn", u"--failed", u"--mal", u"m"}, u"--failed mangler en mappe"},
      {{u"--mal", u"m", u"--xml", u"x", u"--print-to"}, u"--print-to mangler en skriver"},
      {{u"--mal", u"m", u"--xml", u"x", u"--printer", u"p", u"--encoding"},
       u"--encoding mangler en verdi"},
      {{u"--mal", u"m", u"--xml", u"x", u"--printer", u"p", u"--ini"}, u"--ini mangler en fil"},
  };
  for (const auto& c : cases) {
    const auto result = RunWith(c.arguments);
    // Wrong usage gives 2, apart from the 1 of a run that was started and failed.
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(c.problem);
    // Only the first line is compared, so the text after it can change without breaking this test.
    EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')), u"tandrel-cli: " + c.problem);
  }
}

// Quiet must silence the message and nothing more: the printer file is still written, with the
// placeholder replaced by its value.
TEST(HelpTest, ShortQuietSilencesTheSuccessMessage) {
  test::TempDir dir;
  test::WriteBytes(dir.File(u"mal.txt"), "[A]");
  test::WriteBytes(dir.File(u"data.xml"), "<variable name=\"A\">a</variable>");
  const auto result = RunCommandLine({u"-q", u"--mal", dir.File(u"mal.txt"), u"--xml",
                                      dir.File(u"data.xml"), u"--printer", dir.File(u"ut.prn")},
                                     dir.File(u"Tandrel.ini"), [] { return std::string(); });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, u"");
  EXPECT_EQ(test::ReadBytes(dir.File(u"ut.prn")), "a");
}

}  // namespace
}  // namespace tandrel
