/*
 * Checks the path helpers against literal results, with Windows and POSIX variants where
 * separators or letter case differ. The textual ones get fixed strings; name expansion, the
 * program path and the file search run against the real working folder, program file and temporary
 * folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/file_paths.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

TEST(ChangeFileExt, ReplacesOnlyTheLastComponentsExtension) {
  // Only a dot after the last separator counts: gen.old.exe loses just .exe, while the dot in v1.2
  // belongs to a folder, so gen gets .ini appended.
  const struct {
    std::u16string path;
    std::u16string ini;
  } cases[] = {
#ifdef _WIN32
      {u"C:\\Tools\\Tandrel.exe", u"C:\\Tools\\Tandrel.ini"},
      {u"C:\\Tools\\gen.old.exe", u"C:\\Tools\\gen.old.ini"},
      {u"C:\\v1.2\\gen", u"C:\\v1.2\\gen.ini"},
      {u"C:gen", u"C:gen.ini"},
      // A forward slash is no separator for this rule.
      {u"C:\\a.b/gen", u"C:\\a.ini"},
#else
      {u"/opt/tandrel/Tandrel", u"/opt/tandrel/Tandrel.ini"},
      {u"/opt/tandrel/gen.old.exe", u"/opt/tandrel/gen.old.ini"},
      {u"/opt/v1.2/gen", u"/opt/v1.2/gen.ini"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChangeFileExt(c.path, u".ini"), c.ini);
  }
}

TEST(ExtractFilePath, KeepsTheFolderWithItsTrailingSeparator) {
#ifdef _WIN32
  EXPECT_EQ(ExtractFilePath(u"C:\\Tools\\gen.exe"), u"C:\\Tools\\");
  EXPECT_EQ(ExtractFilePath(u"D:\\gen.exe"), u"D:\\");
  // With no backslash in the path, the folder part ends at the drive colon.
  EXPECT_EQ(ExtractFilePath(u"D:gen.exe"), u"D:");
#else
  EXPECT_EQ(ExtractFilePath(u"/opt/x/gen"), u"/opt/x/");
  EXPECT_EQ(ExtractFilePath(u"/gen"), u"/");
#endif
  EXPECT_EQ(ExtractFilePath(u"gen.exe"), u"");
}

TEST(ExpandFileName, MakesRelativePathsAbsoluteWithoutResolvingLinks) {
  test::TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  // Read back from the system, since its name for the working folder can differ from dir.Path()
  // when a link leads there.
  const std::u16string here = test::FromFsPath(std::filesystem::current_path());
  const std::u16string expanded = ExpandFileName(u"a/../b/./c.txt");
  // The working folder is shared by the whole process, so it is put back before the checks and
  // before the temporary folder goes away.
  std::filesystem::current_path(previous);
#ifdef _WIN32
  EXPECT_EQ(expanded, here + u"\\b\\c.txt");
#else
  EXPECT_EQ(expanded, here + u"/b/c.txt");
#endif
}

TEST(ParamStr0, IsTheFullPathOfTheRunningProgram) {
  const std::u16string self = ParamStr0();
  EXPECT_TRUE(FileExists(self));
  EXPECT_NE(self.find(u"platform-tests"), std::u16string::npos);
  EXPECT_EQ(ExpandFileName(self), self);
}

TEST(FindMatchingFiles, ListsTheMatchingFilesOfTheFolderSortedByName) {
  test::TempDir dir;
  for (const char16_t* name : {u"o2.xml", u"o1.xml", u"o10.xml", u"o1.xml.bak", u"notat.txt"}) {
    test::WriteBytes(dir.File(name), "x");
  }
  std::filesystem::create_directory(dir.Path() / "o3.xml");
  const std::u16string folder = dir.File(u"");
  using Paths = std::vector<std::u16string>;
  // Names sort by character, not by number: '.' (U+002E) comes before '0', so o1.xml precedes
  // o10.xml, and '1' before '2' puts o10.xml ahead of o2.xml. The folder o3.xml fits the pattern
  // but is not listed.
  EXPECT_EQ(FindMatchingFiles(folder + u"*.xml"),
            (Paths{folder + u"o1.xml", folder + u"o10.xml", folder + u"o2.xml"}));
  EXPECT_EQ(FindMatchingFiles(folder + u"o?.xml"), (Paths{folder + u"o1.xml", folder + u"o2.xml"}));
  EXPECT_EQ(FindMatchingFiles(folder + u"*"),
            (Paths{folder + u"notat.txt", folder + u"o1.xml", folder + u"o1.xml.bak",
                   folder + u"o10.xml", folder + u"o2.xml"}));
  EXPECT_EQ(FindMatchingFiles(folder + u"*.csv"), Paths{});
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_EQ(FindMatchingFiles(folder + u"borte/*.xml"), Paths{});
#ifdef _WIN32
  // Letter case counts as little as it does to the file system.
  EXPECT_EQ(FindMatchingFiles(folder + u"O?.XML"), (Paths{folder + u"o1.xml", folder + u"o2.xml"}));
#else
  EXPECT_EQ(FindMatchingFiles(folder + u"O?.XML"), Paths{});
#endif
}

TEST(HasWildcards, LooksOnlyAtTheLastComponent) {
  EXPECT_TRUE(HasWildcards(u"ordrer/*.xml"));
  EXPECT_TRUE(HasWildcards(u"o?.xml"));
  EXPECT_FALSE(HasWildcards(u"ordre.xml"));
  EXPECT_FALSE(HasWildcards(u"-"));
}

}  // namespace
}  // namespace tandrel
