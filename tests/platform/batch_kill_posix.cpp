// A batch of printer files killed at any moment: each path holds its old file or the whole
// new one, and new printer files leave nothing else in their folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "platform/file_replacement.h"
#include "platform/unicode.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr int kFiles = 400;

std::u16string PathOf(const fs::path& folder, int i) {
  return test::FromFsPath(folder / (std::to_string(i) + ".prn"));
}

std::string NewBytes(int i) {
  return "^XA " + std::to_string(i) + " " + std::string(4000, static_cast<char>('a' + i % 26));
}

// Starts a child process that writes every file of both folders in one batch, and gives its
// id once it is about to begin.
pid_t StartBatch(const fs::path& old, const fs::path& fresh) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char go = 'g';
    (void)!write(ready[1], &go, 1);
    FileReplacementBatch batch;
    for (int i = 0; i < kFiles; ++i) {
      FileReplacement file(PathOf(i % 2 == 0 ? old : fresh, i));
      file.Write(NewBytes(i));
      batch.Add(std::move(file));
    }
    batch.Commit();
    _exit(0);
  }
  close(ready[1]);
  char go = 0;
  const bool started = read(ready[0], &go, 1) == 1;
  close(ready[0]);
  return started ? child : -1;
}

// The names in the folder of replaced files are not compared: an existing file is replaced
// by a rename, for which the new file has a name of its own between two system calls; a
// kill in that instant would leave it. A new file gets its name in one call.
TEST(FileReplacementBatch, ABatchKilledAtAnyMomentLeavesOldOrWholeNewFilesAndNothingElse) {
  TempDir dir;
  const fs::path old = dir.Path() / "gamle";
  const fs::path fresh = dir.Path() / "nye";
  const auto reset = [&] {
    fs::remove_all(old);
    fs::remove_all(fresh);
    fs::create_directory(old);
    fs::create_directory(fresh);
    for (int i = 0; i < kFiles; i += 2) {
      WriteBytes(PathOf(old, i), "gammel " + std::to_string(i));
    }
  };
  reset();
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = StartBatch(old, fresh);
  ASSERT_GT(timed, 0);
  ASSERT_EQ(waitpid(timed, nullptr, 0), timed);
  const auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(ReadBytes(PathOf(fresh, 1)), NewBytes(1));

  constexpr int kRounds = 10;
  std::string outcomes;
  for (int round = 0; round < kRounds; ++round) {
    reset();
    const pid_t child = StartBatch(old, fresh);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(whole * round / (kRounds - 2));
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    int replaced = 0;
    std::set<std::string> expectedNew;
    for (int i = 0; i < kFiles; ++i) {
      if (i % 2 == 0) {
        const std::string now = ReadBytes(PathOf(old, i));
        if (now != "gammel " + std::to_string(i)) {
          ASSERT_EQ(now, NewBytes(i)) << "file " << i << " in round " << round;
          ++replaced;
        }
      } else if (test::Exists(PathOf(fresh, i))) {
        ASSERT_EQ(ReadBytes(PathOf(fresh, i)), NewBytes(i))
            << "file " << i << " in round " << round;
        expectedNew.insert(std::to_string(i) + ".prn");
      }
    }
    ASSERT_EQ(FolderNames(fresh), expectedNew) << "round " << round;
    outcomes += " " + std::to_string(replaced) + "+" + std::to_string(expectedNew.size());
  }
  // How far the kills came depends on timing; shown, not tested.
  std::cout << "one batch took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count()
            << " ms; files in place at each kill:" << outcomes << "\n";
}

}  // namespace
}  // namespace tandrel
