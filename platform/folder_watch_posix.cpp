#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/folder_watch.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Where the signal handler writes a byte, so that a wait in poll wakes; -1 when no watch
// takes the signals.
volatile sig_atomic_t stopPipe = -1;
volatile sig_atomic_t stopSignalled = 0;

constexpr std::array kStopSignals{SIGINT, SIGTERM};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  stopSignalled = 1;
  if (stopPipe >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopPipe, &byte, 1);
  }
  errno = saved;
}

[[noreturn]] void FailWatching(const std::u16string& folder) {
  throw EInOutError(u"Kan ikke overv\u00e5ke mappen \u00ab" + folder + u"\u00bb. " +
                    SysErrorMessage(static_cast<unsigned long>(errno)));
}

}  // namespace

struct FolderWatch::State {
  UniqueFd inotify;
  UniqueFd stopRead;
  UniqueFd stopWrite;
  std::array<struct sigaction, kStopSignals.size()> previous{};
};

FolderWatch::FolderWatch(const std::u16string& folder) : state_(std::make_unique<State>()) {
  state_->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!state_->inotify) {
    FailWatching(folder);
  }
  const std::string path = Utf16ToUtf8(folder);
  if (::inotify_add_watch(state_->inotify.get(), path.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ONLYDIR) < 0) {
    FailWatching(folder);
  }
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    FailWatching(folder);
  }
  state_->stopRead.reset(ends[0]);
  state_->stopWrite.reset(ends[1]);
  stopSignalled = 0;
  stopPipe = ends[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &action, &state_->previous[i]);
  }
}

FolderWatch::~FolderWatch() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &state_->previous[i], nullptr);
  }
  stopPipe = -1;
}

bool FolderWatch::StopRequested() const {
  return stopSignalled != 0;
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
      {{state_->inotify.get(), POLLIN, 0}, {state_->stopRead.get(), POLLIN, 0}}};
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
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changes.lost = true;
      }
      if (event.len == 0) {
        continue;
      }
      std::u16string file = Utf8ToUtf16(name);
      if ((event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
        changes.complete.push_back(std::move(file));
      } else if ((event.mask & (IN_CREATE | IN_MODIFY)) != 0) {
        changes.changed.push_back(std::move(file));
      }
    }
  }
  return changes;
}

bool FileFreeOfWriters(const std::u16string& path) {
  return ::access(Utf16ToUtf8(path).c_str(), F_OK) == 0;
}

bool MoveWithoutReplacing(const std::u16string& from, const std::u16string& to) {
  const std::string source = Utf16ToUtf8(from);
  const std::string target = Utf16ToUtf8(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) {
    return false;
  }
  // File systems without the flag: a second name for the file, then the first one goes.
  if (errno == EINVAL || errno == ENOSYS) {
    if (::link(source.c_str(), target.c_str()) == 0) {
      ::unlink(source.c_str());
      return true;
    }
    if (errno == EEXIST) {
      return false;
    }
  }
  throw EInOutError(u"Kan ikke flytte \u00ab" + from + u"\u00bb til \u00ab" + to + u"\u00bb. " +
                    SysErrorMessage(static_cast<unsigned long>(errno)));
}

void SyncFolderNames(const std::u16string& folder) {
  const UniqueFd handle(::open(Utf16ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle) {
    ::fsync(handle.get());
  }
}

}  // namespace tandrel
