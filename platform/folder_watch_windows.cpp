#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/folder_watch.h"
#include "platform/system_error.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel {

namespace {

void CloseEvent(HANDLE event) noexcept {
  ::CloseHandle(event);
}
using UniqueEvent = UniqueResource<HANDLE, CloseEvent>;

// Set by the console's control handler, which runs on a thread of its own.
std::atomic<bool> stopRequested{false};
HANDLE stopEvent = nullptr;
// Set once the watch has ended, so that a console that is closing waits for the file in hand.
HANDLE finishedEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  stopRequested = true;
  ::SetEvent(stopEvent);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process once this returns.
    ::WaitForSingleObject(finishedEvent, 10000);
  }
  return TRUE;
}

[[noreturn]] void FailWatching(const std::u16string& folder) {
  throw EInOutError(u"Kan ikke overv\u00e5ke mappen \u00ab" + folder + u"\u00bb. " +
                    SysErrorMessage(::GetLastError()));
}

}  // namespace

struct FolderWatch::State {
  UniqueFileHandle folder;
  UniqueEvent changed;
  UniqueEvent stop;
  UniqueEvent finished;
  OVERLAPPED overlapped{};
  bool reading = false;
  alignas(DWORD) char buffer[64 * 1024];
};

FolderWatch::FolderWatch(const std::u16string& folder) : state_(std::make_unique<State>()) {
  state_->folder.reset(::CreateFileW(WideChars(folder), FILE_LIST_DIRECTORY,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  state_->changed.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  state_->stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  state_->finished.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!state_->folder || !state_->changed || !state_->stop || !state_->finished) {
    FailWatching(folder);
  }
  state_->overlapped.hEvent = state_->changed.get();
  stopRequested = false;
  stopEvent = state_->stop.get();
  finishedEvent = state_->finished.get();
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

FolderWatch::~FolderWatch() {
  if (state_->reading) {
    ::CancelIoEx(state_->folder.get(), &state_->overlapped);
    DWORD bytes = 0;
    ::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, TRUE);
  }
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  ::SetEvent(finishedEvent);
}

bool FolderWatch::StopRequested() const {
  return stopRequested;
}

bool FolderWatch::ReportsClosing() {
  return false;
}

FolderChanges FolderWatch::Wait(std::chrono::milliseconds timeout) {
  FolderChanges changes;
  if (StopRequested()) {
    return changes;
  }
  if (!state_->reading) {
    ::ResetEvent(state_->changed.get());
    state_->reading =
        ::ReadDirectoryChangesW(
            state_->folder.get(), state_->buffer, sizeof state_->buffer, FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
            nullptr, &state_->overlapped, nullptr) != FALSE;
    if (!state_->reading) {
      // Only the looks at the folder tell what arrives then.
      changes.lost = true;
    }
  }
  const HANDLE waits[] = {state_->changed.get(), state_->stop.get()};
  const DWORD woke =
      ::WaitForMultipleObjects(state_->reading ? 2 : 1, state_->reading ? waits : waits + 1, FALSE,
                               static_cast<DWORD>(timeout.count()));
  if (!state_->reading || woke != WAIT_OBJECT_0) {
    return changes;
  }
  state_->reading = false;
  DWORD length = 0;
  if (!::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &length, FALSE) ||
      length == 0) {
    // The buffer ran over: the changes are lost.
    changes.lost = true;
    return changes;
  }
  for (DWORD at = 0;;) {
    FILE_NOTIFY_INFORMATION entry;
    std::memcpy(&entry, state_->buffer + at, sizeof entry);
    std::u16string name(entry.FileNameLength / sizeof(wchar_t), u'\0');
    std::memcpy(name.data(), state_->buffer + at + offsetof(FILE_NOTIFY_INFORMATION, FileName),
                entry.FileNameLength);
    if (entry.Action == FILE_ACTION_RENAMED_NEW_NAME) {
      changes.complete.push_back(std::move(name));
    } else if (entry.Action == FILE_ACTION_ADDED || entry.Action == FILE_ACTION_MODIFIED) {
      changes.changed.push_back(std::move(name));
    }
    if (entry.NextEntryOffset == 0) {
      break;
    }
    at += entry.NextEntryOffset;
  }
  return changes;
}

bool FileFreeOfWriters(const std::u16string& path) {
  const UniqueFileHandle file(::CreateFileW(WideChars(path), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

bool MoveWithoutReplacing(const std::u16string& from, const std::u16string& to) {
  if (::MoveFileExW(WideChars(from), WideChars(to), MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return false;
  }
  throw EInOutError(u"Kan ikke flytte \u00ab" + from + u"\u00bb til \u00ab" + to + u"\u00bb. " +
                    SysErrorMessage(error));
}

void SyncFolderNames(const std::u16string&) {}

}  // namespace tandrel
