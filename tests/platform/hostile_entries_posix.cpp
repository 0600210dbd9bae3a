// Entries that anyone may put into a watched folder: names of any bytes, links, pipes and
// devices, and names as long as the file system takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/exceptions.h"
#include "platform/folder_watch.h"
#include "platform/posix_file.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Every name the file system allows is listed under a name that opens it again.
TEST(HostileEntries, AnyNameIsListedAsOneThatOpensItAgain) {
  struct Case {
    std::string bytes;
    bool invalid;
  };
  const Case cases[] = {
      {"ordre.xml", false},       {"\xc3\x98rje.xml", false},
      {"b\nx.xml", false},        {"c\xff.xml", true},
      {"\xc3.xml", true},         {"\x80\x80.xml", true},
      {"\xed\xa0\x80.xml", true}, {"\xf0\x9f\x98\x80.xml", false},
      {"\xe2\x82.xml", true},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.bytes);
    test::TempDir dir;
    std::ofstream(dir.Path() / entry.bytes) << "data";
    const auto names = EntryNames(test::FromFsPath(dir.Path()));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(SystemName(names.front()), entry.bytes);
    EXPECT_EQ(HoldsInvalidBytes(names.front()), entry.invalid);
    EXPECT_EQ(ReadRegularFileBytes(test::FromFsPath(dir.Path()) + u"/" + names.front()), "data");
  }
}

// Only a regular file is read: a link (to a file, to a device, or to nothing), a pipe with
// no writer and a folder are refused at once, before anything is read or waited for.
TEST(HostileEntries, OnlyARegularFileIsRead) {
  test::TempDir dir;
  test::WriteBytes(dir.File(u"hemmelig.txt"), "HEMMELIG");
  const std::string folder = dir.Path().native();
  ASSERT_EQ(symlink((folder + "/hemmelig.txt").c_str(), (folder + "/lenke.xml").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder + "/null.xml").c_str()), 0);
  ASSERT_EQ(symlink((folder + "/finnes-ikke").c_str(), (folder + "/dingler.xml").c_str()), 0);
  ASSERT_EQ(mkfifo((folder + "/fifo.xml").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((folder + "/mappe.xml").c_str(), 0755), 0);
  for (const char16_t* name :
       {u"lenke.xml", u"null.xml", u"dingler.xml", u"fifo.xml", u"mappe.xml"}) {
    SCOPED_TRACE(test::ToFsPath(name).native());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(ReadRegularFileBytes(dir.File(name)), ENotRegularFile);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  // Only the folder is left out of the names: the others are entries to refuse.
  const auto names = EntryNames(test::FromFsPath(dir.Path()));
  EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()),
            (std::set<std::u16string>{u"hemmelig.txt", u"lenke.xml", u"null.xml", u"dingler.xml",
                                      u"fifo.xml"}));
}

// A folder handle does not follow a link in its place, and moves relative to the folder it
// opened, wherever that folder has gone since.
TEST(HostileEntries, AFolderHandleKeepsToTheFolderItOpened) {
  test::TempDir dir;
  const std::string root = dir.Path().native();
  fs::create_directories(root + "/inn");
  fs::create_directories(root + "/ferdig");
  fs::create_directories(root + "/annet");
  fs::create_directory_symlink(root + "/annet", root + "/lenke");
  EXPECT_THROW(FolderHandle(dir.File(u"lenke")), ELinkedFolder);

  const FolderHandle watched(dir.File(u"inn"));
  const FolderHandle done(dir.File(u"ferdig"));
  test::WriteBytes(dir.File(u"inn/a.xml"), "a");
  fs::rename(root + "/ferdig", root + "/flyttet");
  fs::create_directory_symlink(root + "/annet", root + "/ferdig");
  EXPECT_TRUE(MoveWithoutReplacing(watched, u"a.xml", done, u"a.xml"));
  EXPECT_EQ(test::ReadBytes(dir.File(u"flyttet/a.xml")), "a");
  EXPECT_TRUE(fs::is_empty(root + "/annet"));
  // A name taken is not replaced.
  test::WriteBytes(dir.File(u"inn/a.xml"), "b");
  EXPECT_FALSE(MoveWithoutReplacing(watched, u"a.xml", done, u"a.xml"));
  EXPECT_EQ(test::ReadBytes(dir.File(u"flyttet/a.xml")), "a");
}

}  // namespace
}  // namespace tandrel
