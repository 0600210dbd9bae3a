// The printer file written as it is made, one at a time or in batches: the path holds the
// old file until Commit, a writer that ends without Commit leaves no trace, and each file of
// a batch has its own outcome.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/text_file.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Pieces of many sizes, from single bytes to one larger than the writer gathers, so that
// some go through its holding buffer and some straight to the file.
std::vector<std::string> Pieces() {
  std::vector<std::string> pieces;
  for (int i = 0; i < 2000; ++i) {
    pieces.push_back(std::to_string(i) + (i % 7 == 0 ? "\r\n" : ";"));
  }
  pieces.push_back(std::string(600000, 'x'));
  pieces.push_back("^XZ");
  pieces.push_back(std::string(300000, '\xC3'));
  return pieces;
}

std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& piece : pieces) {
    all += piece;
  }
  return all;
}

TEST(FileReplacement, WritesThePiecesInOrderAndTheOldFileStaysUntilCommit) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  WriteBytes(path, "forrige etikett");
  const std::vector<std::string> pieces = Pieces();
  FileReplacement file(path);
  for (const auto& piece : pieces) {
    file.Write(piece);
    ASSERT_EQ(ReadBytes(path), "forrige etikett");
  }
  file.Commit();
  EXPECT_EQ(ReadBytes(path), Joined(pieces));
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
}

// Ended without Commit, after bytes have reached the new file: the old file is as it was
// and no other file is left; a printer file that did not exist is not made.
TEST(FileReplacement, AWriterEndedWithoutCommitLeavesTheOldFileAndNoOtherFile) {
  TempDir dir;
  const std::u16string existing = dir.File(u"ut.prn");
  WriteBytes(existing, "forrige etikett");
  for (const std::u16string& path : {existing, dir.File(u"ny.prn")}) {
    FileReplacement file(path);
    for (const auto& piece : Pieces()) {
      file.Write(piece);
    }
  }
  EXPECT_EQ(ReadBytes(existing), "forrige etikett");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});

  // The same when the writer is moved before it ends.
  {
    FileReplacement first(existing);
    first.Write(std::string(1 << 20, 'n'));
    FileReplacement second(std::move(first));
  }
  EXPECT_EQ(ReadBytes(existing), "forrige etikett");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
}

// The path is checked when the writer is made, with the messages a whole write gives.
TEST(FileReplacement, RefusesABadPathWhenMadeWithTheWritesMessages) {
  TempDir dir;
  fs::create_directory(dir.Path() / "mappe");
  const std::u16string readOnly = dir.File(u"skrivebeskyttet.prn");
  WriteBytes(readOnly, "gammel");
  fs::permissions(test::ToFsPath(readOnly),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::u16string missingFolder = dir.File(u"mangler/ut.prn");
  try {
    FileReplacement file(missingFolder);
    ADD_FAILURE() << "no failure";
  } catch (const EDirectoryNotFoundException& e) {
    EXPECT_EQ(e.Message(), u"The specified path was not found");
  }
  for (const std::u16string& path : {dir.File(u"mappe"), readOnly}) {
    std::u16string whole;
    try {
      WriteAllUtf8(path, "ny");
    } catch (const EInOutError& e) {
      whole = e.Message();
    }
    try {
      FileReplacement file(path);
      ADD_FAILURE() << "no failure for " << Utf16ToUtf8(path);
    } catch (const EInOutError& e) {
      EXPECT_TRUE(
          e.Message().starts_with(u"Cannot create file \"" + ExpandFileName(path) + u"\". "))
          << e.what();
      EXPECT_EQ(e.Message(), whole);
    }
  }
  EXPECT_EQ(ReadBytes(readOnly), "gammel");
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"mappe", "skrivebeskyttet.prn"}));
}

std::u16string MessageOf(const std::exception_ptr& outcome) {
  if (!outcome) {
    return u"";
  }
  try {
    std::rethrow_exception(outcome);
  } catch (const Exception& e) {
    return e.Message();
  } catch (...) {
    return u"(another exception)";
  }
}

// Ten files in groups of three, some replacing old files, one that cannot take its place (a
// folder took its path meanwhile): each has its own outcome, in the order they were added,
// and the others are in place.
TEST(FileReplacementBatch, PutsEachFileInPlaceAndReportsEachFailureOnItsOwn) {
  TempDir dir;
  const auto name = [](int i) { return u"etikett-" + Utf8ToUtf16(std::to_string(i)) + u".prn"; };
  for (int i = 0; i < 10; i += 2) {
    WriteBytes(dir.File(name(i)), "gammel " + std::to_string(i));
  }
  std::vector<std::u16string> expected(10);
  {
    FileReplacementBatch batch(3);
    for (int i = 0; i < 10; ++i) {
      FileReplacement file(dir.File(name(i)));
      file.Write("^XA ny " + std::to_string(i));
      file.Write(std::string(static_cast<std::size_t>(i) * 1000, 'z'));
      if (i == 5) {
        fs::create_directory(test::ToFsPath(dir.File(name(i))));
      }
      EXPECT_EQ(batch.Add(std::move(file)), static_cast<std::size_t>(i));
    }
    const std::vector<std::exception_ptr> outcomes = batch.Commit();
    ASSERT_EQ(outcomes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      if (i == 5) {
        const std::u16string message = MessageOf(outcomes[5]);
        EXPECT_TRUE(message.starts_with(u"Cannot create file \"" +
                                        ExpandFileName(dir.File(name(5))) + u"\". "))
            << Utf16ToUtf8(message);
        continue;
      }
      EXPECT_EQ(MessageOf(outcomes[static_cast<std::size_t>(i)]), u"") << i;
      EXPECT_EQ(
          ReadBytes(dir.File(name(i))),
          "^XA ny " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 1000, 'z'));
    }
  }
  std::set<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.insert(Utf16ToUtf8(name(i)));
  }
  EXPECT_EQ(FolderNames(dir.Path()), names);
  EXPECT_TRUE(fs::is_directory(test::ToFsPath(dir.File(name(5)))));
}

// More files than a group holds, in two folders: every one arrives whole.
TEST(FileReplacementBatch, CommitsGroupsAsTheyFillAndTheRestAtCommit) {
  TempDir dir;
  fs::create_directory(dir.Path() / "a");
  fs::create_directory(dir.Path() / "b");
  constexpr int kFiles = 300;
  const auto path = [&](int i) {
    return dir.File((i % 2 == 0 ? u"a/" : u"b/") + Utf8ToUtf16(std::to_string(i)) + u".prn");
  };
  for (int i = 0; i < kFiles; i += 3) {
    WriteBytes(path(i), "gammel");
  }
  FileReplacementBatch batch;
  for (int i = 0; i < kFiles; ++i) {
    FileReplacement file(path(i));
    file.Write(std::string(1024, static_cast<char>('A' + i % 26)));
    batch.Add(std::move(file));
    if (i == FileReplacementBatch::kDefaultGroupSize - 1) {
      EXPECT_EQ(ReadBytes(path(i)), std::string(1024, static_cast<char>('A' + i % 26)))
          << "a full group is committed at once";
    }
  }
  const std::vector<std::exception_ptr> outcomes = batch.Commit();
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(MessageOf(outcomes[static_cast<std::size_t>(i)]), u"") << i;
    EXPECT_EQ(ReadBytes(path(i)), std::string(1024, static_cast<char>('A' + i % 26))) << i;
  }
  EXPECT_EQ(FolderNames(dir.Path() / "a").size() + FolderNames(dir.Path() / "b").size(),
            static_cast<std::size_t>(kFiles));
}

TEST(FileReplacementBatch, FilesNotCommittedAreDiscardedWithTheBatch) {
  TempDir dir;
  WriteBytes(dir.File(u"ut.prn"), "gammel");
  {
    FileReplacementBatch batch;
    for (const char16_t* name : {u"ut.prn", u"ny.prn"}) {
      FileReplacement file(dir.File(name));
      file.Write("ny");
      batch.Add(std::move(file));
    }
  }
  EXPECT_EQ(ReadBytes(dir.File(u"ut.prn")), "gammel");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
}

#ifndef _WIN32
// A file whose name is as long as the file system takes is replaced, alone and in a batch:
// the new file's temporary name is cut to fit, and nothing else is left. (On Windows the
// path rules refuse a path of that length as a whole first.)
TEST(FileReplacement, ReplacesAFileWhoseNameIsAsLongAsTheSystemTakes) {
  for (const std::size_t length : {200u, 246u, 251u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string name = std::string(length, 'n') + ".prn";
    const std::u16string path = dir.File(Utf8ToUtf16(name));
    WriteBytes(path, "gammel");
    WriteAllUtf8(path, "ny");
    EXPECT_EQ(ReadBytes(path), "ny");
    {
      FileReplacementBatch batch;
      FileReplacement replacement(path);
      replacement.Write("nyere");
      batch.Add(std::move(replacement));
      const auto outcomes = batch.Commit();
      ASSERT_EQ(outcomes.size(), 1u);
      EXPECT_FALSE(outcomes.front());
    }
    EXPECT_EQ(ReadBytes(path), "nyere");
    EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{name});
  }
}
#endif

}  // namespace
}  // namespace tandrel
