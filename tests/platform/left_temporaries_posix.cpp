#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  return child;
}

// A writer ended before it moved its new file into place left it under its temporary name:
// the next write into the folder removes it, but not the new file of a writer still running,
// nor a file that only looks alike.
TEST(LeftTemporaries, TheNextWriteRemovesThoseOfEndedWriters) {
  test::TempDir dir;
  const std::string ended = ".ut.prn.tmp-" + std::to_string(EndedProcess()) + "-0";
  const std::string running = ".ut.prn.tmp-1-0";
  const std::string alike = ".ut.prn.tmp-x-0";
  for (const std::string& name : {ended, running, alike}) {
    test::WriteBytes(dir.File(test::FromFsPath(name)), "gammel");
  }
  WriteAllUtf8(dir.File(u"ut.prn"), "ny");
  EXPECT_EQ(test::ReadBytes(dir.File(u"ut.prn")), "ny");
  EXPECT_EQ(test::FolderNames(dir.Path()), (std::set<std::string>{running, alike, "ut.prn"}));
}

}  // namespace
}  // namespace tandrel
