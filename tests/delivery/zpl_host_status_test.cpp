// A ZPL printer's answer to "~HS": the flags and counts read from its three strings, and the
// words the messages use for what keeps it from printing.
#include <gtest/gtest.h>

#include <string>

#include "delivery/zpl_host_status.h"

namespace tandrel {
namespace {

// The three strings with the given fields, framed as the printer sends them.
std::string Answer(const std::string& paperOut, const std::string& paused,
                   const std::string& formats, const std::string& headUp,
                   const std::string& ribbonOut, const std::string& labels) {
  return "\x02"
         "030," +
         paperOut + "," + paused + ",1218," + formats + ",0,0,0,000,0,0,0\x03\r\n" +
         "\x02"
         "001,0," +
         headUp + "," + ribbonOut + ",1,2,6,0," + labels + ",1,000\x03\r\n" +
         "\x02"
         "1234,0\x03\r\n";
}

struct StatusCase {
  const char* what;
  std::string answer;
  std::u16string conditions;
  long formats;
  long labels;
  bool done;
};

TEST(ZplHostStatus, ReadsTheFlagsAndCountsOfTheThreeStrings) {
  const StatusCase cases[] = {
      {"ready", Answer("0", "0", "000", "0", "0", "00000000"), u"", 0, 0, true},
      {"out of labels", Answer("1", "0", "000", "0", "0", "00000000"), u"tomt for etiketter", 0, 0,
       true},
      {"paused", Answer("0", "1", "000", "0", "0", "00000000"), u"satt p\u00e5 pause", 0, 0, true},
      {"head open", Answer("0", "0", "000", "1", "0", "00000000"), u"skrivehodet er \u00e5pent", 0,
       0, true},
      {"ribbon out", Answer("0", "0", "000", "0", "1", "00000000"), u"tomt for fargeb\u00e5nd", 0,
       0, true},
      {"all at once", Answer("1", "1", "000", "1", "1", "00000000"),
       u"tomt for etiketter, skrivehodet er \u00e5pent, tomt for fargeb\u00e5nd, satt p\u00e5 "
       u"pause",
       0, 0, true},
      {"printing", Answer("0", "0", "001", "0", "0", "00000003"), u"", 1, 3, false},
      {"labels left", Answer("0", "0", "000", "0", "0", "00000012"), u"", 0, 12, false},
  };
  for (const StatusCase& c : cases) {
    const auto status = ParseHostStatus(c.answer);
    ASSERT_TRUE(status) << c.what;
    EXPECT_EQ(status->Conditions(), c.conditions) << c.what;
    EXPECT_EQ(status->formatsInBuffer, c.formats) << c.what;
    EXPECT_EQ(status->labelsRemaining, c.labels) << c.what;
    EXPECT_EQ(status->Done(), c.done) << c.what;
  }
}

TEST(ZplHostStatus, AnAnswerNotWholeOrNotInTheFormatGivesNothing) {
  const std::string whole = Answer("0", "0", "000", "0", "0", "00000000");
  const std::string answers[] = {
      "",
      whole.substr(0, whole.rfind('\x02')),           // two strings of three
      whole.substr(0, whole.size() - 4),              // the last string not closed
      Answer("2", "0", "000", "0", "0", "00000000"),  // a flag that is neither 0 nor 1
      Answer("0", "0", "0x1", "0", "0", "00000000"),  // a count that is not a number
      "\x02"
      "030,0\x03\r\n\x02"
      "001\x03\r\n\x02"
      "1234,0\x03\r\n",  // too few fields
      "PRINTER READY\r\n",
  };
  for (const std::string& answer : answers) {
    EXPECT_FALSE(ParseHostStatus(answer)) << answer;
  }
}

TEST(ZplHostStatus, AJobIsZplWhenItHoldsAFormatStart) {
  EXPECT_TRUE(IsZplJob("\xEF\xBB\xBF^XA\r\n^FDa^FS\r\n^XZ\r\n"));
  EXPECT_TRUE(IsZplJob("~DGR:LOGO.GRF,4,1,FFFF\r\n^XA^XGR:LOGO.GRF^FS^XZ"));
  EXPECT_FALSE(IsZplJob("N\r\nA50,50,0,3,1,1,N,\"Kari\"\r\nP1\r\n"));
  EXPECT_FALSE(IsZplJob(""));
}

}  // namespace
}  // namespace tandrel
