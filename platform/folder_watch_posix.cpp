#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/folder_watch.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// The stop request the signals ask; null when no StopOnSignals lives.
std::atomic<const StopRequest*> signalledStop{nullptr};
// Set by the first stop signal, so that a second Ctrl+C does not start the one-second alarm afresh
// and put off the end.
volatile sig_atomic_t stopSignalled = 0;

constexpr std::array kStopSignals{SIGINT, SIGTERM};

// What stands in the log when the file in hand did not let the watcher end in time.
constexpr char kCutShort[] =
    "Stoppet f\xc3\xb8r filen i arbeid var ferdig; den tas ved neste start\n";

// A stop request that the file in hand has not let through within a second (a printer that
// does not answer, a slow disk) ends the process: the data file is still in the folder and
// is taken again at the next start, as after any kill.
extern "C" void OnStopOverdue(int) {
  // Both write and _exit may be called in a signal handler; _exit runs no destructors and flushes
  // no stdio buffers.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kCutShort, sizeof kCutShort - 1);
  ::_exit(0);
}

extern "C" void OnStopSignal(int) {
  // Request may write to the pipe and change errno, while the interrupted code may be about to
  // read it.
  const int saved = errno;
  if (stopSignalled == 0) {
    ::alarm(1);
  }
  stopSignalled = 1;
  if (const StopRequest* stop = signalledStop.load()) {
    stop->Request();
  }
  errno = saved;
}

[[noreturn]] void FailWatching(const std::u16string& folder) {
  throw EFolderError(FolderAction::kWatch, folder, static_cast<unsigned long>(errno));
}

// IN_ONLYDIR is a condition rather than an event: adding the watch fails when the path is not a
// folder. IN_CREATE is needed for links and hard links, which appear without being written and
// closed.
constexpr std::uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_OPEN | IN_MOVED_TO |
                                         IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                         IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// The flag, and a pipe whose reading end becomes readable once asked and stays so: a byte
// is written and never read, so that every wait on it wakes.
struct StopRequest::State {
  std::atomic<bool> requested{false};
  UniqueFd read;
  UniqueFd write;
};

StopRequest::StopRequest() : state_(std::make_unique<State>()) {
  static_assert(std::atomic<bool>::is_always_lock_free, "asked from a signal handler");
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw EInOutError(u"Cannot create a stop request. " +
                      SysErrorMessage(static_cast<unsigned long>(errno)));
  }
  state_->read.reset(ends[0]);
  state_->write.reset(ends[1]);
}

StopRequest::~StopRequest() = default;

void StopRequest::Request() const noexcept {
  // The exchange lets just the first caller write, so the pipe holds at most one byte however
  // often a stop is asked. The flag is set before the byte, so a wait woken by the pipe finds
  // Requested true.
  if (!state_->requested.exchange(true)) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(state_->write.get(), &byte, 1);
  }
}

bool StopRequest::Requested() const noexcept {
  return state_->requested.load();
}

bool StopRequest::WaitFor(std::chrono::milliseconds timeout) const {
  pollfd wait{state_->read.get(), POLLIN, 0};
  ::poll(&wait, 1, static_cast<int>(timeout.count()));
  return Requested();
}

struct StopOnSignals::State {
  std::array<struct sigaction, kStopSignals.size()> previous{};
  struct sigaction previousAlarm {};
};

StopOnSignals::StopOnSignals(const StopRequest& stop) : state_(std::make_unique<State>()) {
  // The flag and the pointer are set before the handlers are installed, so a signal that comes at
  // once already finds the request.
  stopSignalled = 0;
  signalledStop = &stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &action, &state_->previous[i]);
  }
  struct sigaction overdue {};
  overdue.sa_handler = OnStopOverdue;
  sigemptyset(&overdue.sa_mask);
  ::sigaction(SIGALRM, &overdue, &state_->previousAlarm);
}

// The order matters: with the stop signals given back, OnStopSignal can start no new alarm; the
// pending one is then cancelled, and SIGALRM gets its former action after that, since its default
// action would end the process.
StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &state_->previous[i], nullptr);
  }
  ::alarm(0);
  ::sigaction(SIGALRM, &state_->previousAlarm, nullptr);
  signalledStop = nullptr;
}

struct FolderWatch::State {
  std::u16string folder;
  UniqueFd inotify;
};

FolderWatch::FolderWatch(const std::u16string& folder, const StopRequest& stop)
    : stop_(stop), state_(std::make_unique<State>()) {
  state_->folder = folder;
  if (!Rewatch()) {
    FailWatching(folder);
  }
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::Rewatch() {
  // A new instance, so that no event of the folder that went is read as one of the new one.
  UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // IN_DONT_FOLLOW together with IN_ONLYDIR refuses a link in the folder's place. On failure the
  // old instance stays in state_, which is replaced once the new watch stands.
  if (!inotify || ::inotify_add_watch(inotify.get(), SystemName(state_->folder).c_str(),
                                      kWatchedEvents | IN_DONT_FOLLOW) < 0) {
    return false;
  }
  state_->inotify = std::move(inotify);
  return true;
}

bool FolderWatch::StopRequested() const {
  return stop_.Requested();
}

bool FolderWatch::ReportsClosing() {
  return true;
}

FolderChanges FolderWatch::Wait(std::chrono::milliseconds timeout) {
  FolderChanges changes;
  if (StopRequested()) {
    return changes;
  }
  std::array<pollfd, 2> waits{
      {{state_->inotify.get(), POLLIN, 0}, {stop_.state_->read.get(), POLLIN, 0}}};
  const int ready = ::poll(waits.data(), waits.size(), static_cast<int>(timeout.count()));
  if (ready <= 0) {
    return changes;
  }
  // Reads every event waiting, so that a burst of files is seen in one go.
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(state_->inotify.get(), buffer, sizeof buffer);
    if (length <= 0) {
      break;
    }
    for (ssize_t at = 0; at < length;) {
      // Each event is a fixed header followed by len bytes of name, padded with nulls. A header of
      // 16 bytes with a name field of 16, enough for "a.xml", moves at from 0 to 32.
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changes.lost = true;
      }
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        changes.gone = true;
      }
      // Events without a name concern the folder itself or the queue, such as EntryNames opening
      // the folder; lost and gone are already noted above.
      if (event.len == 0) {
        continue;
      }
      std::u16string file = NameFromSystem(name);
      // Closing comes before a new opening in one event when both happened meanwhile.
      if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0) {
        changes.events.emplace_back(file, EntryEvent::kClosed);
      }
      if ((event.mask & IN_OPEN) != 0) {
        changes.events.emplace_back(file, EntryEvent::kOpened);
      }
      if ((event.mask & IN_MOVED_TO) != 0) {
        changes.events.emplace_back(std::move(file), EntryEvent::kMovedIn);
      } else if ((event.mask & (IN_CREATE | IN_MODIFY | IN_ATTRIB)) != 0) {
        changes.events.emplace_back(std::move(file), EntryEvent::kMade);
      }
    }
  }
  return changes;
}

bool FileFreeOfWriters(const std::u16string& path) {
  struct stat info {};
  return ::lstat(SystemName(path).c_str(), &info) == 0;
}

std::vector<std::u16string> EntryNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  const UniqueFd handle(
      ::open(SystemName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  // fdopendir takes over the descriptor it gets and closedir closes it, so it gets a duplicate and
  // handle stays open for fstatat.
  DIR* listing = handle ? ::fdopendir(::dup(handle.get())) : nullptr;
  if (listing == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    // Some file systems leave the type unknown, and then fstatat tells it. A link to a folder is
    // kept, while "." and ".." drop out as folders.
    if (entry->d_type == DT_DIR ||
        (entry->d_type == DT_UNKNOWN &&
         ::fstatat(handle.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode))) {
      continue;
    }
    names.push_back(NameFromSystem(entry->d_name));
  }
  ::closedir(listing);
  return names;
}

bool HoldsInvalidBytes(std::u16string_view name) {
  for (std::size_t at = 0; at < name.size(); ++at) {
    // A low surrogate after a high one is half of a valid character: U+1F480 is D83D DC80 and does
    // not count, while DC80 on its own does.
    const bool afterHigh = at > 0 && name[at - 1] >= 0xD800 && name[at - 1] < 0xDC00;
    if (name[at] >= 0xDC80 && name[at] <= 0xDCFF && !afterHigh) {
      return true;
    }
  }
  return false;
}

bool FolderTakesFiles(const std::u16string& folder) {
  struct stat info {};
  const std::string path = SystemName(folder);
  // Making an entry needs both write and search permission on the folder. stat follows a link, so
  // a link to a folder passes, and access judges by the real user id.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::size_t NameLength(std::u16string_view name) {
  return SystemName(name).size();
}

std::optional<EntryStamp> StampOfEntry(const std::u16string& path) {
  struct stat info {};
  if (::lstat(SystemName(path).c_str(), &info) != 0) {
    return std::nullopt;
  }
  return EntryStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
      S_ISREG(info.st_mode)};
}

struct FolderHandle::State {
  UniqueFd fd;
};

FolderHandle::FolderHandle(const std::u16string& path, bool followLink)
    : path_(path), state_(std::make_unique<State>()) {
  state_->fd.reset(::open(SystemName(path).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
  if (state_->fd) {
    return;
  }
  // Kept before lstat can change errno. The open refuses a link with an error that a plain file
  // may give too, so lstat tells them apart.
  const int error = errno;
  struct stat info {};
  if (::lstat(SystemName(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    throw ELinkedFolder(path);
  }
  throw EFolderError(FolderAction::kOpen, path, static_cast<unsigned long>(error));
}

FolderHandle::~FolderHandle() = default;

bool FolderHandle::Gone() const {
  // A deleted folder stays open, with no name left that leads to it.
  struct stat info {};
  return ::fstat(state_->fd.get(), &info) != 0 || info.st_nlink == 0;
}

bool FolderHandle::Holds(const std::u16string& name) const {
  struct stat info {};
  return ::fstatat(state_->fd.get(), SystemName(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void FolderHandle::WriteFile(const std::u16string& name, std::string_view bytes) const {
  const std::string file = SystemName(name);
  const UniqueFd handle(::openat(state_->fd.get(), file.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  // Later steps do not run after a failure, so they cannot overwrite its errno. A link of that
  // name makes the open fail, and nothing is removed then.
  if (!handle || !WriteAll(handle.get(), bytes) || ::fsync(handle.get()) != 0) {
    const int error = errno;
    if (handle) {
      // A reason that could not be written whole does not stay as if it were.
      ::unlinkat(state_->fd.get(), file.c_str(), 0);
    }
    throw EFolderError(FolderAction::kWrite, path_ + u"/" + name,
                       static_cast<unsigned long>(error));
  }
}

void FolderHandle::Remove(const std::u16string& name) const noexcept {
  ::unlinkat(state_->fd.get(), SystemName(name).c_str(), 0);
}

void FolderHandle::SyncNames() const {
  // The files have moved already: a failure here changes nothing.
  ::fsync(state_->fd.get());
}

bool MoveWithoutReplacing(const FolderHandle& from, const std::u16string& name,
                          const FolderHandle& to, const std::u16string& newName) {
  const int source = from.state_->fd.get();
  const int target = to.state_->fd.get();
  const std::string sourceName = SystemName(name);
  const std::string targetName = SystemName(newName);
  // The test for a taken name and the move are one step in the kernel, so no other process can put
  // a file there in between.
  if (::renameat2(source, sourceName.c_str(), target, targetName.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) {
    return false;
  }
  // File systems without the flag: a second name for the entry, then the first one goes.
  if (errno == EINVAL || errno == ENOSYS) {
    // linkat also refuses a name that is taken, and with flags 0 it links a symbolic link itself.
    if (::linkat(source, sourceName.c_str(), target, targetName.c_str(), 0) == 0) {
      ::unlinkat(source, sourceName.c_str(), 0);
      return true;
    }
    if (errno == EEXIST) {
      return false;
    }
  }
  throw EFolderError(FolderAction::kMove, from.Path() + u"/" + name,
                     static_cast<unsigned long>(errno), to.Path() + u"/" + newName);
}

}  // namespace tandrel
