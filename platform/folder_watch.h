// Watching a folder for files that arrive, a request to stop from the user or the system,
// and moving a file to another folder without replacing what is there.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace tandrel {

// What the system refused to do with a folder or an entry of one.
enum class FolderAction {
  kWatch,   // watch the folder
  kOpen,    // open the folder
  kLinked,  // open the folder, which is a link that is not followed
  kWrite,   // write a file in the folder
  kMove,    // move an entry into another folder
};

// A folder operation the system refused: what it did, the entry it concerned (for a move,
// also where it went) and the system's error code, from which the caller words it for its
// user. The message is a short context in English.
class EFolderError : public EInOutError {
 public:
  EFolderError(FolderAction action, std::u16string path, unsigned long code,
               std::u16string target = {});

  FolderAction Action() const noexcept { return action_; }
  const std::u16string& Path() const noexcept { return path_; }
  const std::u16string& Target() const noexcept { return target_; }
  unsigned long Code() const noexcept { return code_; }

 private:
  FolderAction action_;
  std::u16string path_;
  std::u16string target_;
  unsigned long code_;
};

// A folder of a watcher with a link in its place, which it will not follow.
class ELinkedFolder : public EFolderError {
 public:
  explicit ELinkedFolder(std::u16string path)
      : EFolderError(FolderAction::kLinked, std::move(path), 0) {}
};

// What happened to an entry of a watched folder, by its name.
enum class EntryEvent {
  kMovedIn,  // renamed into the folder: whole
  kMade,     // made (a file, a link, a hard link) or written to
  kOpened,   // opened by some program (Linux)
  kClosed,   // closed by a program that had it open (Linux)
};

// What changed in a watched folder since the last wait, in the order it happened.
struct FolderChanges {
  std::vector<std::pair<std::u16string, EntryEvent>> events;
  // The system lost changes: only a look at the folder itself tells what is there.
  bool lost = false;
  // The folder itself was deleted or moved away: nothing more is reported until Rewatch.
  bool gone = false;
};

// A request to stop, asked from any thread (on Linux also from a signal handler); it wakes
// every FolderWatch that waits on it, and stays asked.
class StopRequest {
 public:
  // Fails with EInOutError when the system has no means left to wake a wait.
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  void Request() const noexcept;
  bool Requested() const noexcept;
  // Waits until the stop is requested or the timeout has passed; true when it is requested.
  bool WaitFor(std::chrono::milliseconds timeout) const;

 private:
  friend class FolderWatch;
  struct State;
  std::unique_ptr<State> state_;
};

// For as long as it lives, takes Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the
// console's closing) as the stop request instead of ending the process; a request that the
// work in hand has not let through within a second ends the process (exit code 0), which
// loses nothing a kill would not. One at a time per process.
class StopOnSignals {
 public:
  explicit StopOnSignals(const StopRequest& stop);
  // Gives the default handling of the signals back; on Windows a console that is closing
  // may close once this has run.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Watches one folder (inotify on Linux, ReadDirectoryChangesW on Windows) until the stop is
// requested. Several may watch at once, each in a thread of its own.
class FolderWatch {
 public:
  // Fails with EFolderError when the folder cannot be watched.
  FolderWatch(const std::u16string& folder, const StopRequest& stop);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Waits until the folder changes, a stop is requested or the timeout has passed.
  FolderChanges Wait(std::chrono::milliseconds timeout);

  // Watches the folder again once it has been made again; false while it cannot be watched.
  bool Rewatch();

  bool StopRequested() const;

  // Whether the opening and closing of files are reported (Linux); where they are not
  // (Windows), a changed file is whole once FileFreeOfWriters.
  static bool ReportsClosing();

 private:
  const StopRequest& stop_;
  struct State;
  std::unique_ptr<State> state_;
};

// Whether the file can be taken now: on Windows, whether it opens without sharing (no
// program has it open); elsewhere open files cannot be told, and it is true when the file
// exists.
bool FileFreeOfWriters(const std::u16string& path);

// The names of a folder's entries that are not folders (files, links, pipes, devices), and
// of links to folders. On Linux a name that is not valid UTF-8 comes with each of its
// bytes that does not fit as U+DC80..U+DCFF, so that the name still opens the entry.
std::vector<std::u16string> EntryNames(const std::u16string& folder);

// Whether a name holds bytes that are not valid UTF-8 (see EntryNames).
bool HoldsInvalidBytes(std::u16string_view name);

// Whether the folder is there and this process may make files in it.
bool FolderTakesFiles(const std::u16string& folder);

// The longest name of an entry that the file systems take, and a name's length as they count it.
inline constexpr std::size_t kMaxNameLength = 255;
std::size_t NameLength(std::u16string_view name);

// The size, time and kind of an entry, a link itself rather than what it points to.
struct EntryStamp {
  std::uint64_t size = 0;
  std::int64_t time = 0;
  bool regularFile = false;
  bool operator==(const EntryStamp&) const = default;
};
std::optional<EntryStamp> StampOfEntry(const std::u16string& path);

// A folder opened once as a folder, without following a link in its place: files are moved
// into it and written in it by name, so that a link put in its place later leads nowhere (on
// Windows, where the folder is named by its path each time, such a link is refused with
// ELinkedFolder).
class FolderHandle {
 public:
  // Fails with EFolderError naming the folder when it cannot be opened, and with
  // ELinkedFolder when a link stands in its place, unless it is to be followed.
  explicit FolderHandle(const std::u16string& path, bool followLink = false);
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  const std::u16string& Path() const { return path_; }
  // Whether the folder has been deleted since it was opened (on Windows: whether nothing
  // stands at its path), so that nothing can be moved into it any more.
  bool Gone() const;
  // Whether an entry of that name stands there, of any kind.
  bool Holds(const std::u16string& name) const;
  // Writes a file of that name whole and to the disk, replacing one that stands there; fails
  // with EFolderError naming it.
  void WriteFile(const std::u16string& name, std::string_view bytes) const;
  // Removes a file of that name; nothing when it cannot.
  void Remove(const std::u16string& name) const noexcept;
  // Makes the moves into and out of the folder durable, so that after a power loss a moved
  // file is neither back where it was nor gone (Linux; on Windows the moves write through).
  void SyncNames() const;

 private:
  friend bool MoveWithoutReplacing(const FolderHandle&, const std::u16string&, const FolderHandle&,
                                   const std::u16string&);
  std::u16string path_;
  struct State;
  std::unique_ptr<State> state_;
};

// Moves an entry (a link itself, not what it points to) from one folder to another on the
// same file system under a new name, unless that name is taken: false then. Fails with
// EFolderError naming both.
bool MoveWithoutReplacing(const FolderHandle& from, const std::u16string& name,
                          const FolderHandle& to, const std::u16string& newName);

#ifdef _WIN32
// The path as the system takes it literally, under the \\?\ prefix: reserved names such as
// con.xml, names with trailing dots or blanks and paths over 260 characters name the file.
std::u16string LiteralPath(const std::u16string& path);
#endif

}  // namespace tandrel
