// The settings file on Linux: what a write does to the bytes of the file, its encodings,
// its permissions, and that a write replaces the file whole or not at all.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "ini_test_files.h"
#include "platform/exceptions.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using test::Ascii;
using test::FolderNames;
using test::Pattern;
using test::ReadBytes;
using test::TempDir;
using test::ToFsPath;
using test::Utf16File;
using test::WriteBytes;

// A settings file as a user might keep it by hand.
const std::string kHandWritten =
    "; Tandrel settings\r\n"
    "\r\n"
    "[Program]\r\n"
    "  Mal =  C:\\Maler\\brev.txt \r\n"
    "Xml=data.xml\r\n"
    "; the printer file\r\n"
    "\r\n"
    "\r\n"
    "[Variabler]\r\n"
    "Kunde = \"Ola Nordmann\"\r\n"
    "\tAdresse=Storgata 1\r\n"
    "\r\n";

// One write and the whole file before and after it. The rows fill the fields by position, so their
// order here must match that in the table.
struct LayoutCase {
  std::string name;
  std::optional<std::string> before;  // none: no file
  std::u16string section;
  std::u16string key;
  std::u16string value;
  std::string after;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.name;
}

// A write touches one line or adds lines, and the rest keeps its bytes. A changed line keeps the
// key as the file spells it but loses the blanks: "  Mal =  C:\Maler\brev.txt " becomes
// "Mal=ny.txt". A new key goes after the last non-blank line of the first matching section, where
// a comment counts as non-blank, so blank lines before the next section stay there. Added lines
// end as the file's own lines do, with CR LF, LF or CR; an empty or new file gets CR LF. A last
// line without an end is given one first.
const LayoutCase kLayoutCases[] = {
    {"ExistingKeyOnlyItsLineChanges", kHandWritten, u"Program", u"Mal", u"ny.txt",
     "; Tandrel settings\r\n"
     "\r\n"
     "[Program]\r\n"
     "Mal=ny.txt\r\n"
     "Xml=data.xml\r\n"
     "; the printer file\r\n"
     "\r\n"
     "\r\n"
     "[Variabler]\r\n"
     "Kunde = \"Ola Nordmann\"\r\n"
     "\tAdresse=Storgata 1\r\n"
     "\r\n"},
    {"ExistingKeyKeepsItsNameAsWritten", kHandWritten, u"VARIABLER", u"adresse", u"Kirkeveien 2",
     "; Tandrel settings\r\n"
     "\r\n"
     "[Program]\r\n"
     "  Mal =  C:\\Maler\\brev.txt \r\n"
     "Xml=data.xml\r\n"
     "; the printer file\r\n"
     "\r\n"
     "\r\n"
     "[Variabler]\r\n"
     "Kunde = \"Ola Nordmann\"\r\n"
     "Adresse=Kirkeveien 2\r\n"
     "\r\n"},
    {"NewKeyAfterLastNonBlankLineOfSection", kHandWritten, u"Program", u"Printer", u"ut.prn",
     "; Tandrel settings\r\n"
     "\r\n"
     "[Program]\r\n"
     "  Mal =  C:\\Maler\\brev.txt \r\n"
     "Xml=data.xml\r\n"
     "; the printer file\r\n"
     "Printer=ut.prn\r\n"
     "\r\n"
     "\r\n"
     "[Variabler]\r\n"
     "Kunde = \"Ola Nordmann\"\r\n"
     "\tAdresse=Storgata 1\r\n"
     "\r\n"},
    {"NewSectionAtTheEnd", kHandWritten, u"Ekstra", u"Sted", u"Troms\u00F8",
     kHandWritten + "[Ekstra]\r\nSted=Troms\xC3\xB8\r\n"},
    {"NewNamesAreWrittenWithoutBlanks", "[Program]\r\n", u" Variabler ", u"\tKunde ", u"Ola",
     "[Program]\r\n[Variabler]\r\nKunde=Ola\r\n"},
    {"EmptyValueKeepsKey", "[Program]\r\nMal=a\r\n", u"Program", u"Mal", u"",
     "[Program]\r\nMal=\r\n"},
    {"ValueUpToItsLineBreak", "[Program]\r\nMal=a\r\n", u"Program", u"Mal", u"first\r\nXml=second",
     "[Program]\r\nMal=first\r\n"},
    {"LineFeedFileGetsLineFeeds", "[Program]\nMal=a\n\n[Other]\nX=1\n", u"Program", u"Xml", u"b",
     "[Program]\nMal=a\nXml=b\n\n[Other]\nX=1\n"},
    {"LastLineEndedBeforeNewKey", "[Program]\r\nMal=a", u"Program", u"Xml", u"b",
     "[Program]\r\nMal=a\r\nXml=b\r\n"},
    {"LastLineEndedBeforeNewSection", "[Program]\nMal=a", u"Variabler", u"K", u"v",
     "[Program]\nMal=a\n[Variabler]\nK=v\n"},
    {"NewKeyInSectionWithOnlyBlankLines", "[Program]\r\n\r\n[Other]\r\n", u"Program", u"Mal", u"a",
     "[Program]\r\nMal=a\r\n\r\n[Other]\r\n"},
    {"NewKeyGoesToFirstOfDuplicateSections", "[Program]\r\nMal=a\r\n[Program]\r\nXml=b\r\n",
     u"Program", u"Xml", u"c", "[Program]\r\nMal=a\r\nXml=c\r\n[Program]\r\nXml=b\r\n"},
    {"OnlyFirstOfDuplicateKeysChanges", "[Program]\r\nMal=a\r\nMAL=b\r\n", u"Program", u"mal", u"c",
     "[Program]\r\nMal=c\r\nMAL=b\r\n"},
    {"EmptyFile", "", u"Program", u"Mal", u"a", "[Program]\r\nMal=a\r\n"},
    {"NewFileIsUtf8WithoutMarkWithCrLf", std::nullopt, u"Program", u"Mal",
     u"C:\\\u00D8ystein\\\u0414.txt", "[Program]\r\nMal=C:\\\xC3\x98ystein\\\xD0\x94.txt\r\n"},

    {"CrFileGetsCr", "[Program]\rMal=a\r", u"Program", u"Xml", u"b", "[Program]\rMal=a\rXml=b\r"},
    {"LoneCrInCrLfFileStays", "[Program]\r\nMal=a\rXml=b\r\n", u"Program", u"Xml", u"c",
     "[Program]\r\nMal=a\rXml=c\r\n"},
    {"LineWithOnlyTheNameGetsTheValue", "[Program]\r\n Mal \r\nXml=b\r\n", u"Program", u"mal", u"a",
     "[Program]\r\nMal=a\r\nXml=b\r\n"},

    // Encodings
    {"Utf16LittleEndianStays", Utf16File(u"; \u00F8\r\n[Program]\r\nMal=a\r\n", false), u"Program",
     u"Xml", u"\u0414\u0430",
     Utf16File(u"; \u00F8\r\n[Program]\r\nMal=a\r\nXml=\u0414\u0430\r\n", false)},
    {"Utf16BigEndianStays", Utf16File(u"[Program]\nMal=\u00F8\n", true), u"Program", u"Mal",
     u"\u0414", Utf16File(u"[Program]\nMal=\u0414\n", true)},
    {"Utf8WithMarkStays", "\xEF\xBB\xBF; \xC3\xB8\r\n[Program]\r\nMal=a\r\n", u"Program", u"Mal",
     u"\u0414", "\xEF\xBB\xBF; \xC3\xB8\r\n[Program]\r\nMal=\xD0\x94\r\n"},
    {"BytesNotUtf8InMarkedFileStay", "\xEF\xBB\xBF; \xFF\xC3\r\n[Program]\r\nMal=a\r\n", u"Program",
     u"Mal", u"b", "\xEF\xBB\xBF; \xFF\xC3\r\n[Program]\r\nMal=b\r\n"},
    {"AnsiFileStaysAnsi", "; Troms\xF8\r\n[Program]\r\nMal=a\r\n", u"Program", u"Xml", u"b",
     "; Troms\xF8\r\n[Program]\r\nMal=a\r\nXml=b\r\n"},
    {"AnsiFileTakesAnsiLetters", "; Troms\xF8\r\n[Program]\r\nMal=a\r\n", u"Program", u"Mal",
     u"\u00E6\u0152", "; Troms\xF8\r\n[Program]\r\nMal=\xE6\x8C\r\n"},
    // A letter that Windows-1252 cannot hold turns the file into UTF-8, where every letter
    // of the other lines keeps its meaning.
    {"AnsiFileBecomesUtf8ForOtherLetters", "; Troms\xF8\r\n[Program]\r\nMal=a\r\n", u"Program",
     u"Mal", u"\u0414", "; Troms\xC3\xB8\r\n[Program]\r\nMal=\xD0\x94\r\n"},
};

// Carries the case and nothing else; the folder and file are made in the test itself.
class IniFileLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(IniFileLayout, WriteGivesTheseBytes) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  // Only the case for a new file has no bytes here; the one with an empty string starts from an
  // existing file of no length.
  if (c.before) {
    WriteBytes(path, *c.before);
  }
  TIniFile(path).WriteString(c.section, c.key, c.value);
  // Compares bytes instead of reading the value back, because a read would hide changes to blanks,
  // comments, line ends or the encoding mark.
  EXPECT_EQ(ReadBytes(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileLayout, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& param) {
                           return param.param.name;
                         });

// Reads where the profile functions of Wine answer otherwise, or depend on the system's
// code page.
struct ReadCase {
  std::string name;
  // Not optional, unlike in LayoutCase: each of these cases starts with a file.
  std::string file;
  std::u16string section;
  std::u16string key;
  std::u16string expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

// A file without a mark is taken as UTF-8 if its bytes fit that, otherwise as Windows-1252. So C3
// B8 is read as ø, while F8 before a blank cannot be UTF-8 and is ø in the code page, where 80 is
// the euro sign. Letter case is ignored for Ø and ø too. The limit of 2047 characters applies
// after the quotes are removed, so a quoted value of 2049 characters in all comes back whole.
const ReadCase kReadCases[] = {
    {"AnsiFileIsWindows1252", "[Variabler]\r\nSted=Troms\xF8 \x80\r\n", u"Variabler", u"Sted",
     u"Troms\u00F8 \u20AC"},
    {"Utf8WithoutMark", "[Variabler]\r\nSted=Troms\xC3\xB8\r\n", u"Variabler", u"Sted",
     u"Troms\u00F8"},
    {"NonAsciiNamesIgnoreLetterCase", "[VARIABLER\xC3\x98]\r\nKUNDE\xC3\x98=x\r\n",
     u"variabler\u00F8", u"kunde\u00F8", u"x"},
    {"CommentIsNoKeyEvenByItsName", "[Program]\r\n;Mal=x\r\n", u"Program", u";Mal", u"<default>"},
    {"QuotedValueOf2047CharactersComesBackWhole",
     "[Program]\r\nMal=\"" + Ascii(Pattern(2047)) + "\"\r\n", u"Program", u"Mal", Pattern(2047)},
};

class IniFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, GivesThisValue) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  WriteBytes(path, c.file);
  // Reads through a new object, with a default that differs from the expected values except in the
  // case where no key should be found.
  EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, u"<default>"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                           return param.param.name;
                         });

// Drops the file type from the mode and keeps the permission, set-id and sticky bits. stat follows
// symbolic links, so for a link these are the bits of its target.
mode_t PermissionBits(const std::u16string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(ToFsPath(path).c_str(), &status), 0);
  return status.st_mode & 07777;
}

// The value can be chosen so that a test can make the new content too large for a file size limit.
// An exception of any other type passes through and fails the test.
void ExpectWriteRefused(TIniFile& ini, const std::u16string& value = u"new") {
  try {
    ini.WriteString(u"Program", u"Mal", value);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EIniFileException& failure) {
    EXPECT_EQ(failure.Message(), u"Unable to write to " + ini.FileName());
  }
}

// Only 20 bytes, well under the limit that the test of a failed write sets, and with a value that
// differs from the one the tests write.
const std::string kPrograms = "[Program]\r\nMal=old\r\n";

// Sets the process's file-creation mask for the test and puts the old one back.
class UmaskForTest {
 public:
  // umask sets the new mask and returns the one it replaces, which is kept for the destructor. The
  // mask belongs to the whole process, so files made by the test itself are subject to it too.
  explicit UmaskForTest(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskForTest() { ::umask(old_); }
  // A copy would put the old mask back a second time, perhaps while another is meant to be in
  // force.
  UmaskForTest(const UmaskForTest&) = delete;
  UmaskForTest& operator=(const UmaskForTest&) = delete;

 private:
  mode_t old_;
};

// The write bits count even for the super-user, for whom the system would allow the write.
TEST(IniFileWrite, ReadOnlyFileIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  WriteBytes(path, kPrograms);
  // Takes the write bit from everyone. It comes after WriteBytes, which needs it.
  fs::permissions(ToFsPath(path), static_cast<fs::perms>(0444));
  TIniFile ini(path);

  ExpectWriteRefused(ini);

  EXPECT_EQ(ReadBytes(path), kPrograms);
  EXPECT_EQ(PermissionBits(path), 0444u);
  // The object that was refused still reads the old value from the file.
  EXPECT_EQ(ini.ReadString(u"Program", u"Mal", u""), u"old");
  // A refused write must not leave a file of its own beside the settings.
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"settings.ini"});
}

TEST(IniFileWrite, KeepsPermissionBitsOfTheFile) {
  // With this mask a file created with 0666 would get 0600, so the 0640 expected below can only
  // come from bits carried over from the old file.
  const UmaskForTest mask(077);  // would take the group's bit from a new file
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  WriteBytes(path, kPrograms);
  // Set explicitly, since the mask applies to the creation of files and not to a later change of
  // their bits.
  fs::permissions(ToFsPath(path), static_cast<fs::perms>(0640));

  TIniFile(path).WriteString(u"Program", u"Mal", u"new");

  EXPECT_EQ(PermissionBits(path), 0640u);
  EXPECT_EQ(ReadBytes(path), "[Program]\r\nMal=new\r\n");
}

TEST(IniFileWrite, NewFileGetsTheUsualPermissionBits) {
  // A file created with the usual 0666 gets 0666 & ~027 = 0640.
  const UmaskForTest mask(027);
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");

  TIniFile(path).WriteString(u"Program", u"Mal", u"a");

  EXPECT_EQ(PermissionBits(path), 0640u);
}

// Writes twice, so that both the creation of the file and its replacement are covered.
TEST(IniFileWrite, LeavesNoOtherFileBehind) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  TIniFile ini(path);
  ini.WriteString(u"Program", u"Mal", u"a");
  ini.WriteString(u"Program", u"Xml", u"b");

  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"settings.ini"});
}

TEST(IniFileWrite, ThroughSymbolicLinkChangesTheFileItPointsTo) {
  TempDir dir;
  fs::create_directory(dir.Path() / "real");
  const std::u16string target = dir.File(u"real/settings.ini");
  WriteBytes(target, kPrograms);
  // Bits that a new file would not get under a common mask such as 022, which gives 0644; finding
  // them afterwards shows that they were kept.
  fs::permissions(ToFsPath(target), static_cast<fs::perms>(0604));
  const std::u16string link = dir.File(u"link.ini");
  // The target is relative and is resolved from the folder of the link, not from the current
  // folder of the process.
  fs::create_symlink("real/settings.ini", ToFsPath(link));

  TIniFile(link).WriteString(u"Program", u"Mal", u"new");

  // Replacing the file under the link's own path would turn the link into a plain file and leave
  // the target with the old value.
  EXPECT_TRUE(fs::is_symlink(ToFsPath(link)));
  EXPECT_EQ(ReadBytes(target), "[Program]\r\nMal=new\r\n");
  EXPECT_EQ(PermissionBits(target), 0604u);
  // Both folders are checked, as a leftover could lie beside the link or beside the file it points
  // to.
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"link.ini", "real"}));
  EXPECT_EQ(FolderNames(dir.Path() / "real"), std::set<std::string>{"settings.ini"});
}

TEST(IniFileWrite, FolderWithoutWriteBitsIsRefused) {
  TempDir dir;
  fs::create_directory(dir.Path() / "locked");
  const std::u16string existing = dir.File(u"locked/settings.ini");
  WriteBytes(existing, kPrograms);
  const std::u16string missing = dir.File(u"locked/other.ini");
  // Locked only after the file is in place, since nothing can be created in the folder without its
  // write bits.
  fs::permissions(dir.Path() / "locked", static_cast<fs::perms>(0555));

  TIniFile existingIni(existing);
  // The bits of the file itself have not been changed; it is the folder that makes this write
  // fail, even though the file already exists.
  ExpectWriteRefused(existingIni);
  TIniFile missingIni(missing);
  ExpectWriteRefused(missingIni);

  EXPECT_EQ(ReadBytes(existing), kPrograms);
  // The write to the missing file has not created it, and neither write has left another name
  // behind.
  EXPECT_EQ(FolderNames(dir.Path() / "locked"), std::set<std::string>{"settings.ini"});
}

// Limits the size of the files the process may write, as a full disk would, for the test.
class FileSizeLimitForTest {
 public:
  // Lowers only the soft limit. The hard limit stays as it was, because an ordinary process could
  // not raise it again and the destructor could then not undo the change.
  explicit FileSizeLimitForTest(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, an error that the code under test can handle.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit smaller = old_;
    smaller.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &smaller);
  }
  // Raises the limit before it restores the signal handler, so that at no point can the small
  // limit end the process.
  ~FileSizeLimitForTest() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  // Two owners would each restore the limit and the handler, the second at a time no longer its
  // own.
  FileSizeLimitForTest(const FileSizeLimitForTest&) = delete;
  FileSizeLimitForTest& operator=(const FileSizeLimitForTest&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(IniFileWrite, FailedWriteLeavesTheFileWholeAndNoOtherFile) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  WriteBytes(path, kPrograms);
  TIniFile ini(path);
  {
    // The inner block ends the limit before the checks, so that it covers only the write and not
    // what the test does afterwards.
    const FileSizeLimitForTest limit(1024);
    // 2000 characters take more than the 1024 bytes allowed, so the write breaks off after it has
    // begun rather than being refused at the start.
    ExpectWriteRefused(ini, Pattern(2000));
  }
  // Had the new content been written straight over the old, the file would now be cut off or
  // mixed.
  EXPECT_EQ(ReadBytes(path), kPrograms);
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"settings.ini"});
}

// An unreadable file must not be taken for a missing one, which a write would simply create.
TEST(IniFileWrite, UnreadableFileIsRefused) {
  TempDir dir;
  const std::u16string link = dir.File(u"settings.ini");
  // Opening it fails with ELOOP for every user, whereas a file without read bits would still open
  // for the super-user.
  fs::create_symlink("settings.ini", ToFsPath(link));  // a link to itself
  TIniFile ini(link);
  // Reading hides the failure behind the default; the write below has to report it.
  EXPECT_EQ(ini.ReadString(u"Program", u"Mal", u"<default>"), u"<default>");
  ExpectWriteRefused(ini);
  // The link is still in place and has not been replaced by a new file.
  EXPECT_TRUE(fs::is_symlink(ToFsPath(link)));
}

// A run that ends with its job reads the file once: what it reads later is what the file held
// at the first read, even where the file has been changed or removed since; the file itself,
// read again, gives the new values.
TEST(IniFileSnapshot, KeepsTheValuesOfTheFirstReadWhenTheFileChanges) {
  TempDir dir;
  const std::u16string path = dir.File(u"settings.ini");
  WriteBytes(path, "[Program]\r\nMal=first.txt\r\n");
  const IniFileSnapshot snapshot(path);
  // This read fixes the content that the snapshot answers from until the end of the test.
  EXPECT_EQ(snapshot.ReadString(u"Program", u"Mal", u""), u"first.txt");

  // Changes a value the snapshot has already been asked for; the next line adds a section it has
  // not been asked for.
  TIniFile(path).WriteString(u"Program", u"Mal", u"second.txt");
  TIniFile(path).WriteString(u"Variabler", u"Kunde", u"Ola");
  EXPECT_EQ(snapshot.ReadString(u"Program", u"Mal", u""), u"first.txt");
  // The first read took in the whole file and not just the value asked for, so a key added since
  // is unknown even though this is the first time it is requested.
  EXPECT_EQ(snapshot.ReadString(u"Variabler", u"Kunde", u"<default>"), u"<default>");
  EXPECT_EQ(TIniFile(path).ReadString(u"Program", u"Mal", u""), u"second.txt");

  // With the file gone, an answer can come only from what the snapshot holds in memory.
  fs::remove(ToFsPath(path));
  EXPECT_EQ(snapshot.ReadString(u"Program", u"Mal", u""), u"first.txt");
}

}  // namespace
}  // namespace tandrel
