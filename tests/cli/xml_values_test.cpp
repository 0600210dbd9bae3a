// Values from XML written by a library, and data files in another shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class XmlValuesTest : public testing::Test {
 protected:
  XmlValuesTest() {
    WriteBytes(Ini(), "");
    WriteBytes(dir_.File(u"mal.zpl"),
               "^XA\r\n^CI28\r\n^FD[Kunde]^FS\r\n^FD[Vare]^FS\r\n^FD[Merknad]^FS\r\n"
               "^FD[Ordrenr]^FS\r\n^XZ\r\n");
  }

  std::u16string Ini() const { return dir_.File(u"Tandrel.ini"); }

  CommandLineResult Run(const std::u16string& xml, std::vector<std::u16string> more) {
    std::vector<std::u16string> arguments = {u"--mal", dir_.File(u"mal.zpl"), u"--xml", xml};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCommandLine(arguments, Ini(), [] { return std::string(); });
  }

  test::TempDir dir_;
};

TEST_F(XmlValuesTest, DecodeXmlReadsEntitiesCdataAndCommentsAsXml) {
  const std::u16string xml = test::TestDataFile(u"ordre-entiteter.xml");
  const std::string decoded =
      "^XA\r\n^CI28\r\n^FDHansen & S\xC3\xB8nn AS^FS\r\n^FDBrunost <G35> & flatbr&oslash;d^FS\r\n"
      "^FD<Skj\xC3\xB8rt> \"Haster\" 'Ja' &copy;^FS\r\n^FD40117^FS\r\n^XZ\r\n";
  auto result = Run(xml, {u"--printer", dir_.File(u"ut.prn"), u"--decode-xml"});
  EXPECT_EQ(result.exitCode, 0) << testing::PrintToString(result.err);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), decoded);

  WriteBytes(Ini(), "[Program]\r\nTolkXml=1\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")), decoded);

  // By default the values are taken as written: the documented rule.
  WriteBytes(Ini(), "[Program]\r\nTolkXml=0\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(ReadBytes(dir_.File(u"ut.prn")),
            "^XA\r\n^CI28\r\n^FDGammel kunde^FS\r\n^FD<!]>^FS\r\n"
            "^FD&lt;Skj&#xF8;rt&gt; &quot;Haster&quot; &apos;Ja&apos; &copy;^FS\r\n"
            "^FD40117^FS\r\n^XZ\r\n");

  WriteBytes(Ini(), "[Program]\r\nTolkXml=ja\r\n");
  result = Run(xml, {u"--printer", dir_.File(u"ut.prn")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.substr(0, result.err.find(u'\n')),
            u"TolkXml \u00abja\u00bb i [Program] er ugyldig (bruk 1 for \u00e5 tolke verdiene som "
            u"XML eller 0)");
}

}  // namespace
}  // namespace tandrel
