/*
 * Checks how whole text files are read and written: which encoding is chosen for the bytes, which
 * exception and message a bad path gives, and what a write leaves on the disk. The reading tests
 * put raw bytes in a temporary folder and compare the decoded text; the writing tests go the other
 * way and compare raw bytes. Failures on paths go through ExpectFailure, which runs either a read
 * or a write, so that one table serves both. Where Windows and Linux differ, the expectations are
 * chosen by _WIN32.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tandrel {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Tells whether the expected letters of the ANSI test hold. On Windows the ANSI code page is a
// setting of the system; elsewhere the tests count on 1252.
bool AnsiIsWindows1252() {
#ifdef _WIN32
  return GetACP() == 1252;
#else
  return true;
#endif
}

TEST(ReadTextFile, DecodesByTheByteOrderMarkAndTellsWhichItTook) {
  // The cases with zero bytes give their length, because a string built from the bare literal
  // would end at the first zero: the UTF-16 LE case is 8 bytes, the mark and three units. A file
  // with nothing but a mark gives an empty text and still tells its encoding, while an empty file
  // and plain ASCII, which fit several encodings, count as ANSI.
  const struct {
    const char* what;
    std::string bytes;
    std::u16string text;
    TextEncoding encoding;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF\x5B\xC3\xB8\x5D", u"[\u00F8]", TextEncoding::kUtf8WithMark},
      {"UTF-16 LE", std::string("\xFF\xFE\xF8\x00\x0D\x00\x0A\x00", 8), u"\u00F8\r\n",
       TextEncoding::kUtf16Le},
      {"UTF-16 BE", std::string("\xFE\xFF\x00\xF8\x04\x16", 6), u"\u00F8\u0416",
       TextEncoding::kUtf16Be},
      {"only the UTF-8 mark", "\xEF\xBB\xBF", u"", TextEncoding::kUtf8WithMark},
      {"only the UTF-16 mark", "\xFF\xFE", u"", TextEncoding::kUtf16Le},
      {"empty", "", u"", TextEncoding::kAnsi},
      {"plain ASCII", "abc\r\n", u"abc\r\n", TextEncoding::kAnsi},
      {"UTF-8 without mark",
       "<v>Bl\xC3\xA5"
       "b\xC3\xA6r \xE2\x82\xAC \xF0\x9F\x98\x80</v>",
       u"<v>Bl\u00E5b\u00E6r \u20AC \U0001F600</v>", TextEncoding::kUtf8WithoutMark},
      // "\u00C3\u00B8" in Windows-1252 happens to be valid UTF-8: it reads as the one letter.
      {"valid UTF-8 by accident of one byte pair", "\xC3\xB8", u"\u00F8",
       TextEncoding::kUtf8WithoutMark},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteBytes(dir.File(u"in.txt"), c.bytes);
    const DecodedText decoded = ReadTextFile(dir.File(u"in.txt"));
    EXPECT_EQ(decoded.text, c.text) << c.what;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
    // ReadAllText has to choose the same way, though it gives only the text.
    EXPECT_EQ(ReadAllText(dir.File(u"in.txt")), c.text) << c.what;
  }
}

// Bytes without a mark that are not valid UTF-8, as a text in Windows-1252 with letters
// beyond ASCII nearly always is, are read in the ANSI code page, every byte a character.
TEST(ReadTextFile, ReadsOtherFilesWithoutMarkInTheAnsiCodePage) {
  if (!AnsiIsWindows1252()) {
    GTEST_SKIP() << "the ANSI code page here is not 1252";
  }
  // One bad sequence anywhere sends the whole file to the ANSI code page: C3 B8 alone is one
  // letter, but with a lone E6 later it reads as two. The last three cases have the shape of UTF-8
  // but are forbidden by it: C0 AF would be "/" in two bytes instead of one, ED A0 80 would be
  // U+D800, and F4 90 80 80 would be U+110000, one past the last code point.
  const struct {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"Windows-1252 letters",
       "Bl\xE5"
       "b\xE6r p\xE5 r\xF8r \x80",
       u"Bl\u00E5b\u00E6r p\u00E5 r\u00F8r \u20AC"},
      {"a byte pair that is UTF-8, then a byte that is not", "\xC3\xB8 og \xE6",
       u"\u00C3\u00B8 og \u00E6"},
      {"UTF-8 cut off at the end", "R\xC3\xB8r \xC3", u"R\u00C3\u00B8r \u00C3"},
      {"overlong form", "\xC0\xAF", u"\u00C0\u00AF"},
      {"surrogate code point", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteBytes(dir.File(u"in.txt"), c.bytes);
    const DecodedText decoded = ReadTextFile(dir.File(u"in.txt"));
    EXPECT_EQ(decoded.text, c.text) << c.what;
    EXPECT_EQ(decoded.encoding, TextEncoding::kAnsi) << c.what;
  }
}

TEST(DecodeFileText, DecodesBytesFromElsewhereAsAFileIsRead) {
  EXPECT_EQ(DecodeFileText("\xEF\xBB\xBF[\xC3\xB8]").encoding, TextEncoding::kUtf8WithMark);
  EXPECT_EQ(DecodeFileText("[\xC3\xB8]").text, u"[\u00F8]");
  EXPECT_EQ(DecodeFileText(std::string("\xFF\xFE[\x00", 4)).encoding, TextEncoding::kUtf16Le);
  // The mark settles the encoding: F8 after it is an error, while the same byte in a file without
  // a mark would be read as ANSI.
  EXPECT_THROW(DecodeFileText("\xEF\xBB\xBF\xF8"), EEncodingError);
}

TEST(ReadAllText, RefusesAUtf8FileWithAnInvalidByte) {
  TempDir dir;
  WriteBytes(dir.File(u"in.txt"), "\xEF\xBB\xBF\x61\xF8");
  try {
    ReadAllText(dir.File(u"in.txt"));
    FAIL() << "expected EEncodingError";
  } catch (const EEncodingError& e) {
    // The message is compared whole, so its wording is part of what ReadAllText promises here.
    EXPECT_EQ(e.Message(),
              u"No mapping for the Unicode character exists in the target multi-byte code page");
  }
}

// Runs one write or read of the path and expects exactly this message from an exception of type
// Expected. A missing or wrong failure is added without ending the test, so the remaining rows of
// a table still run.
template <typename Expected>
void ExpectFailure(const std::u16string& path, const std::u16string& message, bool forWrite) {
  try {
    if (forWrite) {
      WriteAllText(path, u"x");
    } else {
      ReadAllText(path);
    }
    ADD_FAILURE() << "no failure for " << Utf16ToUtf8(path);
  } catch (const Expected& e) {
    // This handler has to stand before the one for Exception, which would otherwise take the
    // expected failure too and report it as wrong.
    EXPECT_EQ(e.Message(), message) << Utf16ToUtf8(path);
  } catch (const Exception& e) {
    ADD_FAILURE() << "wrong failure for " << Utf16ToUtf8(path) << ": " << e.what();
  }
}

TEST(PathRules, RefuseBadPathsWithThePlatformsMessagesInTableOrder) {
  TempDir dir;
  const std::u16string invalid = u"Invalid characters in path";
  // Reading and writing have to refuse the same paths with the same exceptions. A missing folder
  // is told apart from a missing file. On Linux the path that is too long has "/" and 4095
  // letters, 4096 bytes in all.
  for (const bool forWrite : {false, true}) {
    ExpectFailure<EArgumentException>(u"", invalid, forWrite);
    ExpectFailure<EArgumentException>(u"   ", invalid, forWrite);
    ExpectFailure<EArgumentException>(dir.File(u"a\tb.txt"), invalid, forWrite);
    ExpectFailure<EDirectoryNotFoundException>(dir.File(u"mangler/fil.txt"),
                                               u"The specified path was not found", forWrite);
#ifdef _WIN32
    // Windows only: the drive colon, the four forbidden characters, 260 characters.
    ExpectFailure<ENotSupportedException>(u"C:\\a:b.txt", u"The path format is not supported",
                                          forWrite);
    // A colon is taken only as the second character, after the drive letter; here it is the third.
    ExpectFailure<ENotSupportedException>(u"ab:c", u"The path format is not supported", forWrite);
    for (const char16_t* name : {u"a<b", u"a>b", u"a\"b", u"a|b"}) {
      ExpectFailure<EArgumentException>(dir.File(name), invalid, forWrite);
    }
    // Length is checked first: a long path with a bad colon is "too long".
    ExpectFailure<EPathTooLongException>(u"C:\\" + std::u16string(300, u'a') + u":",
                                         u"The specified path is too long", forWrite);
#else
    // Linux: only the length in bytes; ":" and the Windows characters are ordinary.
    ExpectFailure<EPathTooLongException>(u"/" + std::u16string(4095, u'a'),
                                         u"The specified path is too long", forWrite);
#endif
  }
  // Tested for reading only, since a write would create the missing file.
  ExpectFailure<EFileNotFoundException>(dir.File(u"mangler.txt"),
                                        u"The specified file was not found", false);
  std::filesystem::create_directory(dir.Path() / "mappe");
  // To a reader a folder counts as a missing file; a write to a folder gives another message,
  // tested further down.
  ExpectFailure<EFileNotFoundException>(dir.File(u"mappe"), u"The specified file was not found",
                                        false);
}

#ifdef _WIN32
TEST(PathRules, WindowsLengthLimitIs260CharactersUnlessExtendedPrefix) {
  TempDir dir;
  const std::u16string base = dir.File(u"");
  // Filled up to the exact length whatever the temporary folder is called: a base of 50 characters
  // gets 209 letters.
  const std::u16string of259 = base + std::u16string(259 - base.size(), u'a');
  const std::u16string of260 = base + std::u16string(260 - base.size(), u'a');
  // 259 passes the length check and fails only because the file is missing.
  ExpectFailure<EFileNotFoundException>(of259, u"The specified file was not found", false);
  // This file is missing as well, so the other exception shows that the length is checked before
  // the file is looked for.
  ExpectFailure<EPathTooLongException>(of260, u"The specified path is too long", false);
  ExpectFailure<EFileNotFoundException>(u"\\\\?\\" + of260, u"The specified file was not found",
                                        false);
}
#else
TEST(PathRules, LinuxTakesColonsAndWindowsReservedCharactersInNames) {
  TempDir dir;
  const std::u16string path = dir.File(u"a:b<c>d\"e|f.txt");
  WriteAllText(path, u"ok");
  EXPECT_EQ(ReadAllText(path), u"ok");
}
#endif

TEST(WriteAllText, WritesUtf8WithoutMarkAndReplacesALongerFileWhole) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  // Longer than the new text, so old bytes left behind the new ones would show.
  WriteBytes(path, std::string(1000, 'x'));
  WriteAllText(path, u"R\u00f8r\r\n\U0001F600");
  // Ten bytes: two for the letter with the stroke, four for the character beyond U+FFFF and one
  // for each of the other four. The line end is written as given, on Windows too.
  EXPECT_EQ(ReadBytes(path), "R\xC3\xB8r\r\n\xF0\x9F\x98\x80");
  // An empty text empties the file; it does not leave the old content standing.
  WriteAllText(path, u"");
  EXPECT_EQ(ReadBytes(path), "");
  // Replaced in one step through a file beside it, which is gone again.
  WriteAllText(dir.File(u"ny.prn"), u"ny");
  EXPECT_EQ(test::FolderNames(dir.Path()), (std::set<std::string>{"ny.prn", "ut.prn"}));
}

TEST(WriteAllText, RefusesAFolderOrAReadOnlyFileWithTheCreateMessage) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "mappe");
  const std::u16string folder = dir.File(u"mappe");
  const std::u16string readOnly = dir.File(u"skrivebeskyttet.prn");
  WriteBytes(readOnly, "gammel");
  // With no write permission left, Windows marks the file read-only.
  std::filesystem::permissions(test::ToFsPath(readOnly), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
  for (const auto& path : {folder, readOnly}) {
    try {
      WriteAllText(path, u"ny");
      ADD_FAILURE() << "no failure for " << Utf16ToUtf8(path);
    } catch (const EInOutError& e) {
      const std::u16string prefix = u"Cannot create file \"" + ExpandFileName(path) + u"\". ";
      ASSERT_TRUE(e.Message().starts_with(prefix)) << e.what();
      const std::u16string reason = e.Message().substr(prefix.size());
      EXPECT_FALSE(reason.empty());
      // The reason closes the message without a full stop, as SysErrorMessage gives it.
      EXPECT_NE(reason.back(), u'.');
#ifdef _WIN32
      // Windows gives one reason for both paths, while Linux tells the folder from the read-only
      // file.
      EXPECT_EQ(reason, SysErrorMessage(ERROR_ACCESS_DENIED)) << e.what();
#else
      EXPECT_EQ(reason, path == folder ? u"Is a directory" : u"Permission denied") << e.what();
#endif
    }
  }
  // On Linux a rename over a read-only file needs only write permission on the folder, so
  // replacing the file could succeed where it has to be refused.
  EXPECT_EQ(ReadBytes(readOnly), "gammel");
}

#ifdef _WIN32
// Another program has the file open: reading refuses a file open for writing, writing
// refuses a file open at all.
TEST(FileSharing, RefusesFilesOtherProgramsHoldWithTheSystemsReason) {
  TempDir dir;
  const std::u16string path = dir.File(u"delt.txt");
  WriteBytes(path, "innhold");
  const std::u16string reason = SysErrorMessage(ERROR_SHARING_VIOLATION);
  {
    // This handle shares both reading and writing, so the refusal comes from the way ReadAllText
    // opens the file, not from the other program.
    const HANDLE writer =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ExpectFailure<EInOutError>(
        path, u"Cannot open file \"" + ExpandFileName(path) + u"\". " + reason, false);
    // Closed before the second half, where the same file has to be readable.
    CloseHandle(writer);
  }
  const HANDLE reader =
      CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Two readers can share the file; only the write below is refused, although this handle shares
  // writing.
  EXPECT_EQ(ReadAllText(path), u"innhold");
  ExpectFailure<EInOutError>(
      path, u"Cannot create file \"" + ExpandFileName(path) + u"\". " + reason, true);
  CloseHandle(reader);
  // The refused write must not have touched the content.
  EXPECT_EQ(ReadBytes(path), "innhold");
}
#endif

TEST(WriteAllText, WritesARelativePathInTheCurrentFolder) {
  TempDir dir;
  // The current folder belongs to the whole process, so it is put back before the check. Windows
  // also cannot remove a folder while it is the current one.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  // The name has no folder part, so the file that is written first and then takes its place has to
  // be put in the current folder too.
  WriteAllText(u"ut.txt", u"relativ");
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadBytes(dir.File(u"ut.txt")), "relativ");
}

}  // namespace
}  // namespace tandrel
