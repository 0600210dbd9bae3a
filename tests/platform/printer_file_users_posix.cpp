// The printer file written by another user than its owner, and on a full disk: what the
// writer may not change is refused, what it changes keeps its owner, and an in-place write
// that fails gives the old bytes back. The writes run in child processes as the user
// nobody (65534); the small disk is a 64 KiB tmpfs in a mount namespace of the child's own.
// These need the superuser and are skipped without.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/system_error.h"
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

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kUsers = 100;

// Runs body in a child process and gives the text it returns; a failure in the child comes
// back as a text too.
std::string InChild(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) {
    return "no pipe";
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("failed in the child: ") + e.what();
    }
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t count = write(channel[1], result.data() + done, result.size() - done);
      if (count <= 0) {
        break;
      }
      done += static_cast<std::size_t>(count);
    }
    _exit(0);
  }
  close(channel[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(count));
  }
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return "the child did not end well";
  }
  return result;
}

// Runs the write as nobody, with the given supplementary groups; gives the failure's
// message, or "ok".
std::string AsNobody(const std::function<void()>& write, std::vector<gid_t> groups = {}) {
  return InChild([&]() -> std::string {
    groups.insert(groups.begin(), kNogroup);
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNogroup) != 0 ||
        setuid(kNobody) != 0) {
      return "cannot become nobody";
    }
    try {
      write();
    } catch (const Exception& e) {
      return Utf16ToUtf8(e.Message());
    }
    return "ok";
  });
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
  return out << owner.uid << ":" << owner.gid << " " << std::oct << owner.mode << std::dec;
}

Owner OwnerOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void SetOwner(const fs::path& path, Owner owner) {
  ASSERT_EQ(::chown(path.c_str(), owner.uid, owner.gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), owner.mode), 0);
}

class PrinterFileAsAnotherUser : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs the superuser to write as another user";
    }
    // Every user may enter the folder and make files in it; no sticky bit.
    fs::permissions(dir_.Path(), static_cast<fs::perms>(0777));
  }
  TempDir dir_;
};

// A file nobody may not write, in a folder where nobody may make files: a rename over it
// would pass, but the file is refused as writing it directly is refused.
TEST_F(PrinterFileAsAnotherUser, AFileTheUserMayNotWriteIsRefusedAsADirectWriteIsRefused) {
  const fs::path file = dir_.Path() / "ut.prn";
  const std::u16string path = test::FromFsPath(file);
  for (const mode_t mode : {0600u, 0644u}) {
    WriteBytes(path, "forrige etikett");
    SetOwner(file, {0, 0, mode});
    // What the system says to nobody opening the file for writing.
    const std::string direct = AsNobody([&] {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        throw EInOutError(u"Cannot create file \"" + ExpandFileName(path) + u"\". " +
                          SysErrorMessage(static_cast<unsigned long>(errno)));
      }
      ::close(fd);
    });
    EXPECT_EQ(direct, "Cannot create file \"" + file.string() + "\". Permission denied");
    EXPECT_EQ(AsNobody([&] { WriteAllText(path, u"ny"); }), direct) << std::oct << mode;
    EXPECT_EQ(AsNobody([&] { FileReplacement writer(path); }), direct) << std::oct << mode;
    EXPECT_EQ(ReadBytes(path), "forrige etikett");
    EXPECT_EQ(OwnerOf(file), (Owner{0, 0, mode}));
    EXPECT_EQ(FolderNames(dir_.Path()), std::set<std::string>{"ut.prn"});
  }
}

// The replaced file keeps owner and group wherever the writer may give them: the superuser
// always, another user the group when it is one of the user's own groups.
TEST_F(PrinterFileAsAnotherUser, TheNewFileKeepsOwnerAndGroupWhereTheWriterMayGiveThem) {
  const struct {
    const char* what;
    bool asNobody;
    Owner before;
    Owner after;
  } cases[] = {
      {"the superuser replaces nobody's file",
       false,
       {kNobody, kNogroup, 0664},
       {kNobody, kNogroup, 0664}},
      {"nobody replaces a file of its group users",
       true,
       {kNobody, kUsers, 0664},
       {kNobody, kUsers, 0664}},
      {"nobody replaces the superuser's file of group users",
       true,
       {0, kUsers, 0666},
       {kNobody, kUsers, 0666}},
      {"the superuser replaces a set-group-ID file",
       false,
       {kNobody, kUsers, 02754},
       {kNobody, kUsers, 02754}},
  };
  const fs::path file = dir_.Path() / "ut.prn";
  const std::u16string path = test::FromFsPath(file);
  for (const auto& c : cases) {
    WriteBytes(path, "forrige etikett");
    SetOwner(file, c.before);
    const auto write = [&] { WriteAllText(path, u"ny etikett"); };
    if (c.asNobody) {
      EXPECT_EQ(AsNobody(write, {kUsers}), "ok") << c.what;
    } else {
      write();
    }
    EXPECT_EQ(ReadBytes(path), "ny etikett") << c.what;
    EXPECT_EQ(OwnerOf(file), c.after) << c.what;
    EXPECT_EQ(FolderNames(dir_.Path()), std::set<std::string>{"ut.prn"}) << c.what;
  }
}

// Runs body in a child process with a tmpfs of 64 KiB mounted at the folder, in a mount
// namespace of the child's own; the tmpfs goes with the child. The folder belongs to the
// superuser (0755): nobody may make no file in it.
std::string OnSmallDisk(const fs::path& folder, const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("no mount namespace: ") + std::strerror(errno);
    }
    if (mount("tandrel-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      return std::string("no tmpfs: ") + std::strerror(errno);
    }
    return body();
  });
}

std::string Names(const fs::path& folder) {
  std::string names;
  for (const auto& name : FolderNames(folder)) {
    names += (names.empty() ? "" : " ") + name;
  }
  return names;
}

// nobody's printer file in a folder that takes no new file from nobody is written in place.
// When the disk cannot take the new bytes, the old ones are written back: the file is as it
// was, with nothing cut off and nothing left beside it; a text that fits is written.
TEST_F(PrinterFileAsAnotherUser, InPlaceOnAFullDiskTheOldFileIsWrittenBack) {
  const fs::path disk = dir_.Path() / "liten";
  fs::create_directory(disk);
  const fs::path file = disk / "ut.prn";
  const std::u16string path = test::FromFsPath(file);
  std::string old;
  for (int i = 0; i < 200; ++i) {
    old += "^FO50," + std::to_string(i) + "^FDforrige^FS\r\n";
  }
  const std::string report = OnSmallDisk(disk, [&] {
    WriteBytes(path, old);
    SetOwner(file, {kNobody, kNogroup, 0644});
    std::string seen;
    // Too large for the disk, written whole or through the streaming writer.
    seen += AsNobody([&] { WriteAllText(path, std::u16string(200000, u'x')); });
    seen += ReadBytes(path) == old ? " | old" : " | " + std::to_string(ReadBytes(path).size());
    seen += " | " + AsNobody([&] {
              FileReplacement writer(path);
              for (int i = 0; i < 100; ++i) {
                writer.Write(std::string(1000, 'y'));
              }
              writer.Commit();
            });
    seen += ReadBytes(path) == old ? " | old" : " | " + std::to_string(ReadBytes(path).size());
    seen += " | " + Names(disk);
    seen += " | " + AsNobody([&] { WriteAllText(path, u"ny etikett"); });
    seen += " | " + ReadBytes(path);
    return seen;
  });
  EXPECT_EQ(report,
            "Stream write error | old | Stream write error | old | ut.prn | ok | ny etikett");
}

// The same disk for the superuser, who may make new files there: a new file that does not
// fit is refused and leaves the old one and no other file.
TEST_F(PrinterFileAsAnotherUser, AReplacementOnAFullDiskLeavesTheOldFile) {
  const fs::path disk = dir_.Path() / "liten";
  fs::create_directory(disk);
  const std::u16string path = test::FromFsPath(disk / "ut.prn");
  const std::string report = OnSmallDisk(disk, [&] {
    WriteBytes(path, "forrige etikett");
    std::string seen;
    try {
      WriteAllText(path, std::u16string(200000, u'x'));
      seen = "ok";
    } catch (const Exception& e) {
      seen = Utf16ToUtf8(e.Message());
    }
    return seen + " | " + ReadBytes(path) + " | " + Names(disk);
  });
  EXPECT_EQ(report, "Stream write error | forrige etikett | ut.prn");
}

}  // namespace
}  // namespace tandrel
