#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

// A disk that takes fewer bytes than the run writes: a child process whose file size
// limit is 4 KiB writes 64 KiB. The cut-off file must be gone and the write reported.
TEST(WriteAllText, RemovesAFileThatCouldNotBeWrittenWhole) {
  test::TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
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
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: wrong message, 4: wrong failure, 5: no failure";
  EXPECT_FALSE(test::Exists(path));
}

}  // namespace
}  // namespace tandrel
