// The service refuses a settings file that cannot work before it watches anything: exit
// code 2 and one line naming the section and the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/file_paths.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::WriteBytes;

// Holds the folders and files that the configs refer to, so that a case fails for the one thing it
// gets wrong and not for a missing folder or template.
class ServiceConfigTest : public testing::Test {
 protected:
  ServiceConfigTest() {
    std::filesystem::create_directories(dir_.Path() / "lager");
    std::filesystem::create_directories(dir_.Path() / "butikk");
    WriteBytes(dir_.File(u"mal.zpl"), "^XA^FD[Kunde]^FS^XZ");
    // A settings file that exists but has a value that is not allowed. One case points to it, to
    // show that the file a section names is read and checked before the service starts.
    WriteBytes(dir_.File(u"galt.ini"), "[Program]\r\nStreng=ja\r\n");
  }

  // Writes the config over the one before and starts the service on it. The configs here are all
  // refused, so the call returns with the error. They use relative names, which must be looked up
  // in dir_, where the constructor made the files.
  CommandLineResult Serve(const std::string& config) {
    WriteBytes(dir_.File(u"tjeneste.ini"), config);
    return RunCommandLine({u"--service", u"--config", dir_.File(u"tjeneste.ini")},
                          dir_.File(u"Tandrel.ini"), [] { return std::string(); });
  }

  test::TempDir dir_;
};

// A section that works, to which each case adds or changes a line.
constexpr char kLager[] =
    "[Mappe Lager]\r\nMappe=lager\r\nMal=mal.zpl\r\nPrinter=ut/{navn}.prn\r\n";

// Most cases take the working section and add a line or change one, so that a single key is wrong.
// An added key belongs to the section that stands last in the text.
TEST_F(ServiceConfigTest, RefusesASectionThatCannotWorkNamingTheSectionAndTheKey) {
  const struct {
    // In the Butikk case the folder is spelled ./lager/ but is the one Lager already watches, so
    // the paths must be compared by what they point to and not as text. The second section is the
    // one blamed.
    std::string config;
    std::u16string named;  // what the line names, beginning with the section
  } cases[] = {
      {"[Mappe Lager]\r\nMappe=lager\r\nPrinter=ut/{navn}.prn\r\n", u"[Mappe Lager]: Mal= mangler"},
      {"[Mappe Lager]\r\nMal=mal.zpl\r\nPrinter=ut/{navn}.prn\r\n",
       u"[Mappe Lager]: Mappe= mangler"},
      {"[Mappe Lager]\r\nMappe=lager\r\nMal=mal.zpl\r\n",
       u"[Mappe Lager]: Printer= (med {navn}) eller Skriver= mangler"},
      {std::string(kLager) + "[Mappe Butikk]\r\nMappe=./lager/\r\nMal=mal.zpl\r\nSkriver=Zebra\r\n",
       u"[Mappe Butikk]: Mappe="},
      {"[Mappe Lager]\r\nMappe=borte\r\nMal=mal.zpl\r\nPrinter=ut/{navn}.prn\r\n",
       u"[Mappe Lager]: Mappe=borte: mappen"},
      {"[Mappe Lager]\r\nMappe=lager\r\nMal=ingen.zpl\r\nPrinter=ut/{navn}.prn\r\n",
       u"[Mappe Lager]: Mal=ingen.zpl: filen"},
      {"[Mappe Lager]\r\nMappe=lager\r\nMal=mal.zpl\r\nPrinter=ut/etikett.prn\r\n",
       u"[Mappe Lager]: Printer=ut/etikett.prn m\u00e5 inneholde {navn}"},
      {std::string(kLager) + "Skrivr=Zebra\r\n", u"[Mappe Lager]: Skrivr= er ikke en kjent"},
      {std::string(kLager) + "Streng=ja\r\n", u"[Mappe Lager]: Streng=ja er ugyldig"},
      {std::string(kLager) + "TolkXml=2\r\n", u"[Mappe Lager]: TolkXml=2 er ugyldig"},
      {std::string(kLager) + "Tegnsett=Latin-1\r\n", u"[Mappe Lager]: Tegnsett=Latin-1 er ugyldig"},
      {std::string(kLager) + "SkriverVent=0\r\n", u"[Mappe Lager]: SkriverVent=0 er ugyldig"},
      {std::string(kLager) + "Innstillinger=ingen.ini\r\n",
       u"[Mappe Lager]: Innstillinger=ingen.ini: filen"},
      {std::string(kLager) + "Innstillinger=galt.ini\r\n",
       u"[Mappe Lager]: innstillingsfilen (Innstillinger=) kan ikke brukes: Streng \u00abja\u00bb"},
      {std::string(kLager) + kLager, u"[Mappe Lager]: seksjonen st\u00e5r mer enn \u00e9n gang"},
      {std::string(kLager) + "[Mappe ]\r\nMappe=butikk\r\n", u"[Mappe]: seksjonen mangler et navn"},
  };
  for (const auto& c : cases) {
    const CommandLineResult result = Serve(c.config);
    EXPECT_EQ(result.exitCode, 2) << c.config;
    EXPECT_EQ(result.out, u"") << c.config;
    // Searching backwards from position 0 can match only at 0, so this asks whether the error
    // begins with the text. The rest of the line is left open, as some cases name just the section
    // and the key.
    EXPECT_EQ(result.err.rfind(u"tandrel-cli: tjenesten kan ikke starte: " + c.named, 0), 0u)
        << c.config << "\n"
        << Utf16ToUtf8(result.err);
  }
  // Nothing was made for a section refused.
  EXPECT_FALSE(test::Exists(dir_.File(u"lager/ferdig")));
  // Looked at once after all the cases, which share one folder: if any of them had made the output
  // folder before refusing, it would still be there.
  EXPECT_FALSE(test::Exists(dir_.File(u"ut")));
}

// Two faults of the file as a whole, where there is no section to name: it can be read but has no
// folder to watch, or it does not exist.
TEST_F(ServiceConfigTest, RefusesAFileWithoutFoldersOrThatIsMissing) {
  const CommandLineResult empty = Serve("[Variabler]\r\nFirma=Tandrel AS\r\n");
  EXPECT_EQ(empty.exitCode, 2);
  EXPECT_NE(empty.err.find(u"ingen seksjon [Mappe NAVN]"), std::u16string::npos)
      << Utf16ToUtf8(empty.err);
  const CommandLineResult missing =
      RunCommandLine({u"--service", u"--config", dir_.File(u"finnes-ikke.ini")},
                     dir_.File(u"Tandrel.ini"), [] { return std::string(); });
  EXPECT_EQ(missing.exitCode, 2);
  // The path is shown in the form ExpandFileName gives it, so the expected text is built with the
  // same function.
  EXPECT_EQ(missing.err, u"tandrel-cli: tjenesten kan ikke starte: \u00ab" +
                             ExpandFileName(dir_.File(u"finnes-ikke.ini")) +
                             u"\u00bb: filen finnes ikke\n");
}

// The folders and their options belong in the config file, so an option for a single run beside
// --service is an error and is not quietly ignored. The files named here are not made by this
// test; the complaint must be about the options, which are checked first.
TEST_F(ServiceConfigTest, TheServiceTakesNoOtherSubCommandsOptions) {
  // The last cases depend on the platform. Outside Windows --install-service is refused for what
  // it is, and the message points to systemd; on Windows it exists, so there the combinations with
  // other options are tested.
  const struct {
    std::vector<std::u16string> arguments;
    std::u16string problem;
  } cases[] = {
      {{u"--service", u"--mal", u"mal.zpl"},
       u"--service kan ikke brukes sammen med andre valg enn --config; mappene og valgene "
       u"deres st\u00e5r i innstillingsfilen"},
      {{u"--service", u"--watch", u"lager"},
       u"--service kan ikke brukes sammen med andre valg enn --config; mappene og valgene "
       u"deres st\u00e5r i innstillingsfilen"},
      {{u"--config", u"tjeneste.ini"},
       u"--config brukes bare sammen med --service eller --install-service"},
      {{u"--service", u"--config"}, u"--config mangler en fil"},
#ifndef _WIN32
      {{u"--install-service"},
       u"Windows-tjenesten finnes bare p\u00e5 Windows; p\u00e5 Linux kj\u00f8rer systemd "
       u"tandrel-cli --service (tandrel.service)"},
#else
      {{u"--uninstall-service", u"--config", u"x.ini"},
       u"--config brukes bare sammen med --service eller --install-service"},
      {{u"--install-service", u"--service"},
       u"--service, --install-service og --uninstall-service kan ikke brukes sammen"},
#endif
  };
  for (const auto& c : cases) {
    const CommandLineResult result =
        RunCommandLine(c.arguments, dir_.File(u"Tandrel.ini"), [] { return std::string(); });
    EXPECT_EQ(result.exitCode, 2);
    // The first line must match in full, unlike in the section cases above, where the beginning is
    // enough.
    EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')), u"tandrel-cli: " + c.problem);
  }
}

}  // namespace
}  // namespace tandrel
