#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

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

TEST(WriteAllText, RemovesAFileThatCouldNotBeWrittenWhole) {
  test::TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  test::WriteBytes(path, "forrige etikett");
  EXPECT_EQ(WriteWithFullDisk(path), 0);
  EXPECT_FALSE(test::Exists(path));
}

TEST(WriteAllText, RemovesTheFileALinkPointsToWhenItCouldNotBeWrittenWhole) {
  test::TempDir dir;
  const std::u16string target = dir.File(u"ekte.prn");
  const std::u16string link = dir.File(u"lenke.prn");
  test::WriteBytes(target, "forrige etikett");
  std::filesystem::create_symlink(test::ToFsPath(target), test::ToFsPath(link));
  EXPECT_EQ(WriteWithFullDisk(link), 0);
  EXPECT_FALSE(test::Exists(target));
}

}  // namespace
}  // namespace tandrel
