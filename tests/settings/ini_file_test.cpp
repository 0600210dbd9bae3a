// Reads and writes of the settings file that give the same values on every platform. Under
// Windows they run against the system's profile functions, so the table also checks that
// the Linux implementation reads and writes as those do.
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ini_test_files.h"
#include "platform/exceptions.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using test::Ascii;
using test::Exists;
using test::Pattern;
using test::ReadBytes;
using test::TempDir;
using test::Utf16File;
using test::WriteBytes;

// No file in the table holds this text, so a returned default can be told from an empty or a
// stored value. It must stand above kCases, which copies it while the globals of the file are
// initialised in order.
const std::u16string kDefault = u"<default>";

// One call of WriteString. The writes of a case go through the same object in the order listed, so
// a later one meets the file as the earlier ones left it.
struct Write {
  std::u16string section;
  std::u16string key;
  std::u16string value;
};

// One question put to both readers, TIniFile and IniFileSnapshot, which must give the same answer.
struct Read {
  std::u16string section;
  std::u16string key;
  std::u16string expected;  // with kDefault as the default
};

// One row of the table. The name becomes part of the test's name, so it must be unique and consist
// of ASCII letters, digits and underscores.
struct Case {
  std::string name;
  std::optional<std::string> file;  // the file's bytes at the start; none: no file
  std::vector<Write> writes;
  std::vector<Read> reads;
};

// GoogleTest finds this by the namespace of Case; without it a failure would show the raw bytes of
// the object.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Has neither a Printer key nor a [Variabler] section, and the cases for missing keys and sections
// depend on that.
const std::string kPrograms = "[Program]\r\nMal=mal.txt\r\nXml=data.xml\r\n";

// Rules that are easy to miss in the rows: the first of duplicate sections or keys counts, and a
// key found only in the second section of the same name gives the default. A line with only the
// name counts as the key, so "Kunde" followed by "Kunde=Ola" gives the default, not Ola. One pair
// of matching quotes is removed and keeps the blanks inside it. A read gives at most 2047
// characters: 2048 and 3000 are both cut to 2047, while 2047 come back whole. These rows rely on a
// shorter Pattern being the start of a longer one.
const Case kCases[] = {
    // Reading
    {"PlainValue", kPrograms, {}, {{u"Program", u"Xml", u"data.xml"}}},
    {"EmptyKeyFindsALineWithoutName",
     "[Variabler]\r\n=uten navn\r\n",
     {},
     {{u"Variabler", u"", u"uten navn"}, {u"Program", u"", kDefault}}},
    {"SectionAndKeyIgnoreLetterCase",
     "[program]\r\nMAL=a\r\n",
     {},
     {{u"PROGRAM", u"mal", u"a"}, {u"Program", u"Mal", u"a"}}},
    {"BlanksAroundNamesAndValuesAreTrimmed",
     "  [Program]\t \r\n \t Mal \t=  a  b \t\r\n",
     {},
     {{u"Program", u"Mal", u"a  b"}}},
    {"BlanksInsideSectionBracketsAreTrimmed",
     "[ Program\t]\r\nMal=a\r\n",
     {},
     {{u"Program", u"Mal", u"a"}}},
    {"RequestedNamesAreTrimmed", kPrograms, {}, {{u" Program\t", u"\tMal ", u"mal.txt"}}},
    {"DoubleQuotesAreRemoved",
     "[Program]\r\nMal=\"  a b  \"\r\n",
     {},
     {{u"Program", u"Mal", u"  a b  "}}},
    {"SingleQuotesAreRemoved", "[Program]\r\nMal='a'\r\n", {}, {{u"Program", u"Mal", u"a"}}},
    {"QuotesThatDoNotMatchStay",
     "[Program]\r\nMal=\"a'\r\nXml=\"\r\nPrinter=a\"b\"\r\n",
     {},
     {{u"Program", u"Mal", u"\"a'"},
      {u"Program", u"Xml", u"\""},
      {u"Program", u"Printer", u"a\"b\""}}},
    {"EmptyQuotesGiveEmptyValue", "[Program]\r\nMal=\"\"\r\n", {}, {{u"Program", u"Mal", u""}}},
    {"CommentsAndUnknownLinesAreIgnored",
     "; first comment\r\n[Program]\r\n;Mal=commented\r\nsome text\r\nXml\r\nMal=real\r\n",
     {},
     {{u"Program", u"Mal", u"real"}, {u"Program", u"Xml", kDefault}}},
    {"FirstOfDuplicateKeysCounts",
     "[Program]\r\nMal=first\r\nmal=second\r\n",
     {},
     {{u"Program", u"Mal", u"first"}}},
    {"FirstOfDuplicateSectionsCounts",
     "[Program]\r\nMal=first\r\n[Other]\r\nX=1\r\n[PROGRAM]\r\nMal=second\r\nXml=only here\r\n",
     {},
     {{u"Program", u"Mal", u"first"}, {u"Program", u"Xml", kDefault}}},
    {"KeyOfAnotherSectionIsNotFound",
     "[Other]\r\nMal=other\r\n[Program]\r\nXml=x\r\n",
     {},
     {{u"Program", u"Mal", kDefault}, {u"Other", u"Mal", u"other"}}},
    {"MissingFileGivesDefault", std::nullopt, {}, {{u"Program", u"Mal", kDefault}}},
    {"MissingSectionGivesDefault", kPrograms, {}, {{u"Variabler", u"Mal", kDefault}}},
    {"MissingKeyGivesDefault", kPrograms, {}, {{u"Program", u"Printer", kDefault}}},
    {"EmptyValueIsNotDefault", "[Program]\r\nMal=\r\n", {}, {{u"Program", u"Mal", u""}}},
    {"LongValueIsCutTo2047",
     "[Program]\r\nMal=" + Ascii(Pattern(3000)) + "\r\nXml=" + Ascii(Pattern(2048)) +
         "\r\nPrinter=" + Ascii(Pattern(2047)) + "\r\n",
     {},
     {{u"Program", u"Mal", Pattern(2047)},
      {u"Program", u"Xml", Pattern(2047)},
      {u"Program", u"Printer", Pattern(2047)}}},
    {"LineFeedsAlone", "[Program]\nMal=a\nXml=b\n", {}, {{u"Program", u"Xml", u"b"}}},
    {"LastLineWithoutBreak", "[Program]\r\nMal=a", {}, {{u"Program", u"Mal", u"a"}}},
    // Line ends and white space as the profile functions take them.
    {"LinesEndedByCrAlone",
     "[Variabler]\rKunde=Ola\rSted=Oslo\r",
     {},
     {{u"Variabler", u"Kunde", u"Ola"}, {u"Variabler", u"Sted", u"Oslo"}}},
    {"LoneCrEndsTheLine",
     "[Variabler]\r\nKunde=Ola\rSted=Oslo\r\nPostnr=7033\n",
     {},
     {{u"Variabler", u"Kunde", u"Ola"},
      {u"Variabler", u"Sted", u"Oslo"},
      {u"Variabler", u"Postnr", u"7033"}}},
    {"OtherAsciiWhiteSpaceAndCtrlZAreTrimmed",
     "[\fVariabler\v]\r\n\vKunde\f=\x1A Ola \v\f\x1A\r\nSted \x1A=Oslo\r\n\x1A\r\n",
     {},
     {{u"Variabler", u"Kunde", u"Ola"},
      {u"\vVariabler\x1A", u"\fSted\v", u"Oslo"},
      {u"Variabler", u"\x1AKunde\r\n", u"Ola"}}},
    {"SpaceBeyondAsciiIsNotTrimmed",
     Utf16File(u"[Variabler]\r\nKunde=\u00A0Ola\u3000\r\n\u00A0Sted=Oslo\r\n", false),
     {},
     {{u"Variabler", u"Kunde", u"\u00A0Ola\u3000"},
      {u"Variabler", u"Sted", kDefault},
      {u"Variabler", u"\u00A0Sted", u"Oslo"}}},
    {"NulEndsTheValue",
     "[Variabler]\r\nKunde=Ola" + std::string(1, '\0') + "Nordmann\r\nSted=Oslo\r\n",
     {},
     {{u"Variabler", u"Kunde", u"Ola"}, {u"Variabler", u"Sted", u"Oslo"}}},
    {"NulEndsTheName",
     "[Variabler]\r\nSt" + std::string(1, '\0') + "ed=Oslo\r\nKunde=Ola\r\n",
     {},
     {{u"Variabler", u"St", u"Oslo"}, {u"Variabler", u"Sted", kDefault}}},
    {"NulInUtf16File",
     Utf16File(u"[Vari\0x]\r\nKunde=Ola\0Nordmann\r\nSt\0ed=Oslo\r\n"sv, false),
     {},
     {{u"Vari", u"Kunde", u"Ola"}, {u"Vari", u"St", u"Oslo"}, {u"Vari", u"Sted", kDefault}}},
    {"LineWithOnlyTheNameIsTheKeyWithoutValue",
     "[Variabler]\r\nKunde\r\nKunde=Ola\r\n  Sted \r\n",
     {},
     {{u"Variabler", u"Kunde", kDefault}, {u"Variabler", u"Sted", kDefault}}},
    {"Utf8WithMark",
     "\xEF\xBB\xBF[Program]\r\nMal=C:\\\xC3\x98ystein\\\xD0\x94\xD0\xB0.txt\r\n",
     {},
     {{u"Program", u"Mal", u"C:\\Øystein\\Да.txt"}}},
    {"Utf16LittleEndian",
     Utf16File(u"[Program]\r\nMal=C:\\Øystein\\Данные.txt\r\n", false),
     {},
     {{u"Program", u"Mal", u"C:\\Øystein\\Данные.txt"}}},
    {"Utf16BigEndian",
     Utf16File(u"[Program]\r\nMal=C:\\Øystein\\Данные.txt\r\n", true),
     {},
     {{u"Program", u"Mal", u"C:\\Øystein\\Данные.txt"}}},

    // Writing, then reading back
    {"WriteCreatesFile",
     std::nullopt,
     {{u"Program", u"Mal", u"mal.txt"}},
     {{u"Program", u"Mal", u"mal.txt"}}},
    {"WriteOfARunThenFlush",
     std::nullopt,
     {{u"Program", u"Mal", u"C:\\Data\\mal.txt"},
      {u"Program", u"Xml", u"data\\d.xml"},
      {u"Program", u"Printer", u"ut.prn"}},
     {{u"Program", u"Mal", u"C:\\Data\\mal.txt"},
      {u"Program", u"Xml", u"data\\d.xml"},
      {u"Program", u"Printer", u"ut.prn"}}},
    {"WriteReplacesValue",
     kPrograms,
     {{u"Program", u"Mal", u"new.txt"}},
     {{u"Program", u"Mal", u"new.txt"}, {u"Program", u"Xml", u"data.xml"}}},
    {"WriteMatchesNamesIgnoringLetterCase",
     "[program]\r\nmal=old\r\n",
     {{u"PROGRAM", u"MAL", u"new"}},
     {{u"Program", u"Mal", u"new"}}},
    {"WriteReplacesFirstOfDuplicateKeys",
     "[Program]\r\nMal=first\r\nMal=second\r\n",
     {{u"Program", u"Mal", u"new"}},
     {{u"Program", u"Mal", u"new"}}},
    {"WriteAddsKeyToItsSection",
     "[Program]\r\nMal=a\r\n\r\n[Variabler]\r\nKunde=Ola\r\n",
     {{u"Program", u"Printer", u"ut.prn"}},
     {{u"Program", u"Printer", u"ut.prn"},
      {u"Program", u"Mal", u"a"},
      {u"Variabler", u"Printer", kDefault},
      {u"Variabler", u"Kunde", u"Ola"}}},
    {"WriteAddsSection",
     "[Variabler]\r\nKunde=Ola",
     {{u"Program", u"Mal", u"mal.txt"}},
     {{u"Program", u"Mal", u"mal.txt"}, {u"Variabler", u"Kunde", u"Ola"}}},
    {"EmptyValueKeepsKey",
     kPrograms,
     {{u"Program", u"Mal", u""}, {u"Program", u"Printer", u""}},
     {{u"Program", u"Mal", u""}, {u"Program", u"Printer", u""}, {u"Program", u"Xml", u"data.xml"}}},
    {"BlanksAroundWrittenValueAreNotReadBack",
     std::nullopt,
     {{u"Program", u"Mal", u"  a b  "}},
     {{u"Program", u"Mal", u"a b"}}},
    {"NonAsciiRoundTripInNewFile",
     std::nullopt,
     {{u"Program", u"Mal", u"C:\\Users\\Øystein\\Документы\\mal.txt"},
      {u"Variabler", u"Sted", u"Tromsø"}},
     {{u"Program", u"Mal", u"C:\\Users\\Øystein\\Документы\\mal.txt"},
      {u"Variabler", u"Sted", u"Tromsø"}}},
    {"NonAsciiRoundTripInUtf16File",
     Utf16File(u"[Program]\r\nMal=ø\r\n", false),
     {{u"Program", u"Mal", u"Документы"}, {u"Program", u"Xml", u"æøå"}},
     {{u"Program", u"Mal", u"Документы"}, {u"Program", u"Xml", u"æøå"}}},
    {"NonAsciiRoundTripInUtf8FileWithMark",
     "\xEF\xBB\xBF[Program]\r\nMal=a\r\n",
     {{u"Program", u"Mal", u"Документы"}, {u"Program", u"Xml", u"æøå"}},
     {{u"Program", u"Mal", u"Документы"}, {u"Program", u"Xml", u"æøå"}}},
    {"ValueIsStoredUpToItsLineBreak",
     kPrograms,
     {{u"Program", u"Mal", u"first\r\n[Program]\r\nXml=injected"},
      {u"Program", u"Printer", u"a\rb"},
      {u"Variabler", u"Kunde", u"\nOla"}},
     {{u"Program", u"Mal", u"first"},
      {u"Program", u"Xml", u"data.xml"},
      {u"Program", u"Printer", u"a"},
      {u"Variabler", u"Kunde", u""}}},
    {"WriteGivesALineWithOnlyTheNameItsValue",
     "[Variabler]\r\nKunde\r\nKunde=Ola\r\n",
     {{u"Variabler", u"Kunde", u"Kari"}},
     {{u"Variabler", u"Kunde", u"Kari"}}},
    {"WriteToAFileWithCrAlone",
     "[Program]\rMal=a\r",
     {{u"Program", u"Xml", u"b"}, {u"Program", u"Mal", u"c"}},
     {{u"Program", u"Mal", u"c"}, {u"Program", u"Xml", u"b"}}},
    {"LongValueWrittenIsReadCut",
     std::nullopt,
     {{u"Program", u"Mal", Pattern(2100)}},
     {{u"Program", u"Mal", Pattern(2047)}}},
};

// Holds nothing; it ties the tests to the parameter type. Each test makes its own folder, so no
// case sees the file of another.
class IniFileTable : public testing::TestWithParam<Case> {};

// Puts the starting file in place, lets one object make the writes, and then asks two new objects
// for the values, so that what is checked has passed through the file.
TEST_P(IniFileTable, ReadsGiveTheseValues) {
  const Case& c = GetParam();
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  // Without bytes the path stays free, which the cases for a missing file and for a write that
  // creates one need. An empty string would be a different start, an existing file of no length.
  if (c.file) {
    WriteBytes(path, *c.file);
  }
  TIniFile writer(path);
  for (const Write& write : c.writes) {
    // The value is stored only up to its first line break, so a value cannot add lines of its own:
    // after writing "first\r\n[Program]\r\nXml=injected" to Mal, Mal reads "first" and Xml is
    // still "data.xml".
    writer.WriteString(write.section, write.key, write.value);
  }
  // Called before the readers are made, and also in cases with no writes, where it must leave the
  // values as they were.
  writer.UpdateFile();

  // A new object: nothing of the file is kept in the object. The file read once gives the
  // same values.
  const TIniFile reader(path);
  // Takes in the file at its first ReadString, which comes in the loop below and so after all
  // writes.
  const IniFileSnapshot snapshot(path);
  for (const Read& read : c.reads) {
    // The names asked for are trimmed and compared without regard to letter case, as those in the
    // file are: " Program\t" and "\tMal " find Mal under [Program].
    EXPECT_EQ(reader.ReadString(read.section, read.key, kDefault), read.expected)
        << "[" << testing::PrintToString(read.section) << "] " << testing::PrintToString(read.key);
    EXPECT_EQ(snapshot.ReadString(read.section, read.key, kDefault), read.expected)
        << "read once: [" << testing::PrintToString(read.section) << "] "
        << testing::PrintToString(read.key);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           // Shows the case's name in place of its index, so that a single row can
                           // be picked with a test filter.
                           return param.param.name;
                         });

// Passes only if the write throws EIniFileException with exactly this message. An exception of
// another type is not caught here and fails the test that called.
void ExpectWriteRefused(TIniFile& ini) {
  try {
    ini.WriteString(u"Program", u"Mal", u"new.txt");
    ADD_FAILURE() << "the write did not fail";
  } catch (const EIniFileException& failure) {
    EXPECT_EQ(failure.Message(), u"Unable to write to " + ini.FileName());
  }
}

// A write creates the file when it is missing, but not the folder it should lie in.
TEST(IniFileWrite, MissingFolderIsRefused) {
  TempDir dir;
  const std::u16string folder = dir.File(u"missing");
  // Joined as a filesystem path and turned back, so that the separator is the platform's own.
  TIniFile ini(test::FromFsPath(test::ToFsPath(folder) / "settings.ini"));

  ExpectWriteRefused(ini);

  EXPECT_FALSE(Exists(folder));
  // The refused value must not linger in the object and turn up in a later read.
  EXPECT_EQ(ini.ReadString(u"Program", u"Mal", kDefault), kDefault);
}

// Reading and writing treat the same obstacle differently: the read falls back to the default
// without an exception, while the write reports it.
TEST(IniFileWrite, FolderInPlaceOfTheFileIsRefusedAndReadsGiveDefault) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  // The folder takes the very name the settings file should have.
  fs::create_directory(test::ToFsPath(path));
  TIniFile ini(path);

  EXPECT_EQ(ini.ReadString(u"Program", u"Mal", kDefault), kDefault);
  ExpectWriteRefused(ini);
  // The refused write has not removed the folder to make room for a file.
  EXPECT_TRUE(fs::is_directory(test::ToFsPath(path)));
}

TEST(IniFileWrite, PathWithLettersOutsideTheCodePage) {
  TempDir dir;
  // Cyrillic letters and ø together fit neither Windows-1251 nor Windows-1252, so a path squeezed
  // through one of these code pages would be damaged.
  const std::u16string folder = dir.File(u"Настройки ø");
  fs::create_directory(test::ToFsPath(folder));
  const std::u16string path = test::FromFsPath(test::ToFsPath(folder) / u"Тандрел.ini");

  // The object is gone at the end of the statement and UpdateFile is not called, so the value has
  // to reach the file without it.
  TIniFile(path).WriteString(u"Program", u"Mal", u"Данные");

  // Asks for the file under its exact name; a write and a read that both garbled the path in the
  // same way would pass the next check but not this one.
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(TIniFile(path).ReadString(u"Program", u"Mal", kDefault), u"Данные");
}

TEST(IniFile, CreatingTheObjectTouchesNoFile) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  const TIniFile ini(path);
  EXPECT_EQ(ini.FileName(), path);
  // Not even a read may create the file; it just gives the default, here an empty string.
  EXPECT_EQ(ini.ReadString(u"Program", u"Mal", u""), u"");
  EXPECT_FALSE(Exists(path));
}

TEST(IniFileSnapshot, CreatingTheObjectTouchesNoFileAndTheFirstReadSeesTheFileAsItIsThen) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  // Made while there is no file. Were the file read here, the values written further down would
  // not be found.
  const IniFileSnapshot snapshot(path);
  EXPECT_EQ(snapshot.FileName(), path);
  // With a plain file as the source, Origin gives the same path as FileName.
  EXPECT_EQ(snapshot.Origin(), path);
  EXPECT_FALSE(Exists(path));

  WriteBytes(path, kPrograms);
  // The first read, and so the moment at which the file's content is taken in; the two reads after
  // it are answered from the same content.
  EXPECT_EQ(snapshot.ReadString(u"Program", u"Mal", kDefault), u"mal.txt");
  EXPECT_EQ(snapshot.ReadString(u"program", u"XML", kDefault), u"data.xml");
  EXPECT_EQ(snapshot.ReadString(u"Program", u"Printer", kDefault), kDefault);
}

}  // namespace
}  // namespace tandrel
