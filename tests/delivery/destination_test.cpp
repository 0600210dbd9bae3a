// Where a run's printer file goes: the path a pattern makes for each data file, and the sink
// made from the destination writing there, or to standard output, only once it is committed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "delivery/destination.h"
#include "platform/file_paths.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::TempDir;

// Checks how a destination is built, what path it makes for a data file and when its sink
// delivers. The table runs each pattern through the path and the two yes-or-no questions. The next
// test builds destinations from settings, with and without command line choices, and the last one
// writes through sinks, where nothing may arrive before Commit.
struct PathCase {
  const char* what;
  std::u16string pattern;
  // When true, the pattern is a literal path: "{navn}" is not filled in and "-" names a file.
  bool asGiven;
  std::u16string dataPath;
  std::u16string printerFile;
  bool namesEachFile;
  bool toStandardOutput;
};

TEST(Destination, MakesEachDataFilesPrinterFileFromThePattern) {
  // {navn} becomes the data file's name without its folder and last extension only, so "a.b.xml"
  // gives "a.b".
  const PathCase cases[] = {
      {"name field", u"ut/{navn}.prn", false, u"inn/ordre-7.xml", u"ut/ordre-7.prn", true, false},
      {"twice", u"{navn}-{navn}.prn", false, u"a.b.xml", u"a.b-a.b.prn", true, false},
      {"no field", u"ut.prn", false, u"inn/ordre.xml", u"ut.prn", false, false},
      {"standard output", u"-", false, u"ordre.xml", u"-", false, true},
      {"none", u"", false, u"ordre.xml", u"", false, false},
      {"the window's path as given", u"{navn}.prn", true, u"ordre.xml", u"{navn}.prn", false,
       false},
      {"the window's dash is a file", u"-", true, u"ordre.xml", u"-", false, false},
  };
  for (const PathCase& c : cases) {
    Destination destination;
    destination.printerFile = c.pattern;
    destination.printerFileAsGiven = c.asGiven;
    EXPECT_EQ(destination.PrinterFileOf(c.dataPath), c.printerFile) << c.what;
    EXPECT_EQ(destination.NamesEachFile(), c.namesEachFile) << c.what;
    EXPECT_EQ(destination.ToStandardOutput(), c.toStandardOutput) << c.what;
  }
}

TEST(Destination, TheCommandLineOverridesTheSettingsAndTheWindowTakesThem) {
  const PrinterOptions settings{u"Zebra", std::chrono::seconds(7)};
  const Destination window = WindowDestination(u"ut.prn", settings);
  EXPECT_EQ(window.printer, u"Zebra");
  EXPECT_EQ(window.timeout, std::chrono::seconds(7));
  EXPECT_EQ(window.SuccessMessage(), u"Printerfil generert og sendt til \u00abZebra\u00bb!");

  // Asking for a file alone must not print: the printer from the settings is dropped, while the
  // timeout still falls back to their 7 seconds.
  const Destination fileOnly = CommandLineDestination({u"{navn}.prn", {}, {}}, settings);
  EXPECT_EQ(fileOnly.printer, u"");
  EXPECT_EQ(fileOnly.timeout, std::chrono::seconds(7));
  EXPECT_EQ(fileOnly.SuccessMessage(), u"Printerfil generert!");

  const Destination printing =
      CommandLineDestination({{}, u"tcp://127.0.0.1:1", std::chrono::seconds(3)}, settings);
  EXPECT_EQ(printing.timeout, std::chrono::seconds(3));
  // A printer without a file leaves the path empty, so no printer file is named.
  EXPECT_EQ(printing.PrinterFileOf(u"ordre.xml"), u"");
}

TEST(Destination, OpenSinkWritesTheFileOrStandardOutputOnlyAtCommit) {
  TempDir dir;
  Destination toFile;
  // The field is filled in within a full path too, so ordre.xml leads to ordre.prn in the same
  // folder.
  toFile.printerFile = dir.File(u"{navn}.prn");
  {
    const auto sink = OpenSink(toFile, dir.File(u"ordre.xml"), {});
    sink->Write("^XA^FDa^FS");
    sink->Write("^XZ");
    EXPECT_FALSE(FileExists(dir.File(u"ordre.prn")));
    sink->Commit();
  }
  EXPECT_EQ(ReadBytes(dir.File(u"ordre.prn")), "^XA^FDa^FS^XZ");

  std::string written;
  const StandardOutputWriter writer = [&written](const std::string& bytes) { written += bytes; };
  Destination toStandardOutput;
  toStandardOutput.printerFile = u"-";
  {
    // Goes out of scope without Commit, and its bytes must be dropped, not flushed by the
    // destructor.
    const auto refused = OpenSink(toStandardOutput, u"ordre.xml", {nullptr, &writer});
    refused->Write("^XA^XZ");
  }
  EXPECT_EQ(written, "");
  // A second sink on the same writer shows that only committed bytes arrive, in the order written.
  const auto sink = OpenSink(toStandardOutput, u"ordre.xml", {nullptr, &writer});
  sink->Write("^XA");
  sink->Write("^XZ");
  EXPECT_EQ(written, "");
  sink->Commit();
  EXPECT_EQ(written, "^XA^XZ");
}

}  // namespace
}  // namespace tandrel
