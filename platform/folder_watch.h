// Watching a folder for files that arrive, a request to stop from the user or the system,
// and moving a file to another folder without replacing what is there.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

// What changed in a watched folder since the last wait, by file name (no folder part).
struct FolderChanges {
  // Files renamed into the folder, or closed by the program that wrote them: whole.
  std::vector<std::u16string> complete;
  // Files made or written to that may still be open for writing.
  std::vector<std::u16string> changed;
  // The system lost changes: only a look at the folder itself tells what is there.
  bool lost = false;
};

// Watches one folder (inotify on Linux, ReadDirectoryChangesW on Windows) and, for as long
// as it lives, takes Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console's
// closing) as a request to stop instead of ending the process. One at a time per process.
class FolderWatch {
 public:
  // Fails with EInOutError when the folder cannot be watched.
  explicit FolderWatch(const std::u16string& folder);
  // Gives the default handling of the signals back; on Windows a console that is closing
  // may close once this has run.
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until the folder changes, a stop is requested or the timeout has passed.
  FolderChanges Wait(std::chrono::milliseconds timeout);

  bool StopRequested() const;

  // Whether a file written in place is reported as complete when its writer closes it
  // (Linux); where it is not (Windows), a changed file is whole once FileFreeOfWriters.
  static bool ReportsClosing();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether the file can be taken now: on Windows, whether it opens without sharing (no
// program has it open); elsewhere open files cannot be told, and it is true when the file
// exists.
bool FileFreeOfWriters(const std::u16string& path);

// Renames a file to a path on the same file system, unless that path is taken. Gives false
// when the path is taken; fails with EInOutError when the file cannot be renamed, such as
// to another file system.
bool MoveWithoutReplacing(const std::u16string& from, const std::u16string& to);

// Makes the moves into and out of a folder durable, so that after a power loss a moved file
// is neither back where it was nor gone: on Linux the folder's names are flushed to the disk
// (a failure is let go, the files having moved already); on Windows MoveWithoutReplacing
// writes through, and this does nothing.
void SyncFolderNames(const std::u16string& folder);

}  // namespace tandrel
