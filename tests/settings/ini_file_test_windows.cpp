// The settings file on Windows, where the profile functions keep a file in the encoding it
// starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::TempDir;

TEST(IniFileWindows, NewFileIsUtf16WithMark) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");

  // The temporary object lives only for this statement, so it is gone before the bytes are read
  // back.
  TIniFile(path).WriteString(u"Program", u"Mal", u"a");

  const std::string bytes = ReadBytes(path);
  // substr throws when its start lies past the end, so a shorter file must end the test here.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // "[P" follows in UTF-16 LE.
  EXPECT_EQ(bytes.substr(2, 4), std::string("[\0P\0", 4));
}

TEST(IniFileWindows, ExistingFileKeepsItsEncoding) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  test::WriteBytes(path, "[Program]\r\nMal=a\r\n");

  TIniFile(path).WriteString(u"Program", u"Xml", u"b");

  const std::string bytes = ReadBytes(path);
  // Nine characters of [Program] plus CR LF make 11 bytes; a file converted to UTF-16 would differ
  // already here.
  EXPECT_EQ(bytes.substr(0, 11), "[Program]\r\n");
  EXPECT_NE(bytes.find("Xml=b"), std::string::npos);
}

TEST(IniFileWindows, CyrillicPathReadsBackInNewObject) {
  TempDir dir;
  const std::u16string path = dir.File(u"\u0422\u0430\u043D\u0434\u0440\u0435\u043B.ini");
  // Cyrillic letters and U+00F8 share no single-byte Windows code page, so a file in one of those
  // could not hold this value.
  const std::u16string value = u"C:\\\u0414\u0430\u043D\u043D\u044B\u0435\\\u00F8.txt";

  TIniFile(path).WriteString(u"Program", u"Mal", value);

  EXPECT_EQ(TIniFile(path).ReadString(u"Program", u"Mal", u""), value);
}

}  // namespace
}  // namespace tandrel
