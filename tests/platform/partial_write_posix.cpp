// The printer file on Linux: replaced whole or not at all, through links, with its
// permissions, and written directly where it is no regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::ToFsPath;
using test::WriteBytes;

mode_t PermissionBits(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// A disk that takes fewer bytes than the run writes: a child process whose file size limit
// is 4 KiB writes 64 KiB to the path. Gives the child's exit code: 0 for "Stream write
// error", 3 for another message, 4 for another failure, 5 for no failure.
int WriteWithFullDisk(const std::u16string& path) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      WriteAllText(path, std::u16string(65536, u'x'));
    } catch (const EWriteError& e) {
      _exit(e.Message() == u"Stream write error" ? 0 : 3);
    } catch (...) {
      _exit(4);
    }
    _exit(5);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

TEST(WriteAllText, KeepsTheOldFileWhenTheNewOneCannotBeWrittenWhole) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  WriteBytes(path, "forrige etikett");
  EXPECT_EQ(WriteWithFullDisk(path), 0);
  EXPECT_EQ(ReadBytes(path), "forrige etikett");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});

  // A new printer file: nothing is left at all.
  EXPECT_EQ(WriteWithFullDisk(dir.File(u"ny.prn")), 0);
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
}

TEST(WriteAllText, KeepsTheFileALinkPointsToWhenTheNewOneCannotBeWrittenWhole) {
  TempDir dir;
  fs::create_directory(dir.Path() / "ekte");
  const std::u16string target = dir.File(u"ekte/ut.prn");
  const std::u16string link = dir.File(u"lenke.prn");
  WriteBytes(target, "forrige etikett");
  fs::create_symlink("ekte/ut.prn", ToFsPath(link));
  EXPECT_EQ(WriteWithFullDisk(link), 0);
  EXPECT_EQ(ReadBytes(target), "forrige etikett");
  EXPECT_TRUE(fs::is_symlink(ToFsPath(link)));
  EXPECT_EQ(FolderNames(dir.Path() / "ekte"), std::set<std::string>{"ut.prn"});
}

// Starts a child process that writes the text to the path, and gives its id once it is
// about to write.
pid_t StartWriter(const std::u16string& path, const std::u16string& text) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char go = 'g';
    (void)!write(ready[1], &go, 1);
    WriteAllText(path, text);
    _exit(0);
  }
  close(ready[1]);
  char go = 0;
  const bool started = read(ready[0], &go, 1) == 1;
  close(ready[0]);
  return started ? child : -1;
}

// Waits until the file at the path differs from what it was at the start, or until a minute
// has passed. The names of the folder are not watched: replacing an existing file gives the
// complete new file a name of its own between two system calls (link, then rename); a kill
// in that instant would leave it, and this watch would aim at exactly that instant.
void AwaitFirstChange(const fs::path& file) {
  struct stat before {};
  ::stat(file.c_str(), &before);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0 || now.st_ino != before.st_ino ||
        now.st_size != before.st_size || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
        now.st_mtim.tv_sec != before.st_mtim.tv_sec) {
      return;
    }
  }
}

// A writer killed at any moment of a large write: the path holds the old file or the whole
// new one, never a cut one, and no other file is left in the folder. The first rounds kill
// it at the first change of the file; the others at spread moments of a write
// timed first, and after it.
TEST(WriteAllText, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  const std::string old(100000, 'o');
  const std::u16string text(std::size_t{4} << 20, u'\u00F8');
  const std::size_t newSize = text.size() * 2;  // two bytes for each ø

  WriteBytes(path, old);
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = StartWriter(path, text);
  ASSERT_GT(timed, 0);
  ASSERT_EQ(waitpid(timed, nullptr, 0), timed);
  const auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(ReadBytes(path).size(), newSize);

  constexpr int kAtFirstChange = 3;
  constexpr int kSpread = 10;
  std::string outcomes;
  for (int round = 0; round < kAtFirstChange + kSpread; ++round) {
    WriteBytes(path, old);
    const pid_t child = StartWriter(path, text);
    ASSERT_GT(child, 0);
    if (round < kAtFirstChange) {
      AwaitFirstChange(test::ToFsPath(path));
    } else {
      std::this_thread::sleep_for(whole * (round - kAtFirstChange) / (kSpread - 2));
    }
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    const std::string now = ReadBytes(path);
    if (now == old) {
      outcomes += " old";
    } else {
      ASSERT_EQ(now.size(), newSize) << "a cut printer file in round " << round;
      ASSERT_EQ(now.find_first_not_of("\xC3\xB8"), std::string::npos);
      outcomes += " new";
    }
    ASSERT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"}) << "round " << round;
  }
  // Which outcomes the kills met depends on timing; shown, not tested.
  std::cout << "one write took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()
            << " ms; outcomes:" << outcomes << "\n";
}

TEST(WriteAllText, KeepsThePermissionBitsOfTheFileAndGivesANewOneTheUsualOnes) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  WriteBytes(path, "forrige");
  fs::permissions(ToFsPath(path), static_cast<fs::perms>(0640));
  const mode_t oldMask = umask(077);
  WriteAllText(path, u"ny");
  WriteAllText(dir.File(u"ny.prn"), u"ny");
  umask(oldMask);
  EXPECT_EQ(ReadBytes(path), "ny");
  EXPECT_EQ(PermissionBits(ToFsPath(path)), 0640u);
  EXPECT_EQ(PermissionBits(dir.Path() / "ny.prn"), 0600u);
}

TEST(WriteAllText, ThroughALinkReplacesTheFileItPointsToAndKeepsTheLink) {
  TempDir dir;
  fs::create_directory(dir.Path() / "ekte");
  const std::u16string target = dir.File(u"ekte/ut.prn");
  WriteBytes(target, "forrige etikett");
  fs::permissions(ToFsPath(target), static_cast<fs::perms>(0604));
  fs::create_symlink("ekte/ut.prn", dir.Path() / "lenke.prn");
  fs::create_symlink("lenke.prn", dir.Path() / "lenke2.prn");
  // A link to a file that does not exist yet makes that file.
  fs::create_symlink("ekte/ny.prn", dir.Path() / "ny-lenke.prn");

  WriteAllText(dir.File(u"lenke2.prn"), u"ny");
  WriteAllText(dir.File(u"ny-lenke.prn"), u"helt ny");

  EXPECT_TRUE(fs::is_symlink(dir.Path() / "lenke.prn"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "lenke2.prn"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "ny-lenke.prn"));
  EXPECT_EQ(ReadBytes(target), "ny");
  EXPECT_EQ(ReadBytes(dir.File(u"ekte/ny.prn")), "helt ny");
  EXPECT_EQ(PermissionBits(ToFsPath(target)), 0604u);
  EXPECT_EQ(FolderNames(dir.Path() / "ekte"), (std::set<std::string>{"ny.prn", "ut.prn"}));
}

// A pipe is written directly: what a program reading it gets is the text, and no file
// appears beside it.
TEST(WriteAllText, WritesAPipeDirectly) {
  TempDir dir;
  const fs::path fifo = dir.Path() / "skriver";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] {
    std::string got;
    const int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return got;
  });
  WriteAllText(test::FromFsPath(fifo), u"^XA R\u00f8r ^XZ");
  EXPECT_EQ(reader.get(), "^XA R\xC3\xB8r ^XZ");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"skriver"});
}

// A device is written directly too: /dev/null takes the text and stays the device.
TEST(WriteAllText, WritesADeviceDirectly) {
  WriteAllText(u"/dev/null", u"^XA ^XZ");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A folder that takes no new file: the printer file in it is written in place, as before.
// The write runs in a child process as an ordinary user, for whom the folder's bits count.
TEST(WriteAllText, WritesInPlaceInAFolderThatTakesNoNewFile) {
  TempDir dir;
  fs::create_directory(dir.Path() / "l\u00e5st");
  const std::u16string path = dir.File(u"l\u00e5st/ut.prn");
  WriteBytes(path, "forrige");
  fs::permissions(ToFsPath(path), static_cast<fs::perms>(0666));
  fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
  fs::permissions(dir.Path() / "l\u00e5st", static_cast<fs::perms>(0555));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(3);
    }
    try {
      WriteAllText(path, u"ny");
    } catch (...) {
      _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  fs::permissions(dir.Path() / "l\u00e5st", static_cast<fs::perms>(0755));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(path), "ny");
  EXPECT_EQ(FolderNames(dir.Path() / "l\u00e5st"), std::set<std::string>{"ut.prn"});
}

}  // namespace
}  // namespace tandrel
