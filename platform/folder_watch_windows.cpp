/*
 * Lets one thread sleep until a folder changes or a stop is asked, and reads, writes and moves the
 * files found there by literal paths. A stop is a flag plus a manual-reset event, set from the
 * console handler's thread or any other. Wait keeps one overlapped read going over a buffer the
 * system fills, and waits on that read's event together with the stop event. Paths are built by
 * LiteralPath and Child just before each system call. A FolderHandle holds no open handle here, so
 * writes and moves look anew for a link at the folder's path.
 */
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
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

// The stop request the console's control handler asks, which runs on a thread of its own;
// null when no StopOnSignals lives.
std::atomic<const StopRequest*> signalledStop{nullptr};
// Set once the signals are given back, so that a console that is closing waits for the
// file in hand.
HANDLE finishedEvent = nullptr;

// Every control event is treated alike, and TRUE tells the system it was handled, so that the
// default handler does not end the process on Ctrl+C.
BOOL WINAPI OnConsoleControl(DWORD) {
  if (const StopRequest* stop = signalledStop.load()) {
    stop->Request();
  }
  // A stop that the work in hand has not let through within a second (a printer that does
  // not answer, a slow disk) ends the process: the data file is still in the folder and is
  // taken again at the next start, as after any kill. This runs on a thread of its own.
  if (::WaitForSingleObject(finishedEvent, 1000) == WAIT_TIMEOUT) {
    // The text is UTF-8 bytes, written without the closing zero, hence the size less one.
    static constexpr char kCutShort[] =
        "Stoppet f\xc3\xb8r filen i arbeid var ferdig; den tas ved neste start\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kCutShort, sizeof kCutShort - 1, &written,
                nullptr);
    ::ExitProcess(0);
  }
  // On closing, logging off and shutting down the system ends the process once this returns.
  return TRUE;
}

[[noreturn]] void FailWatching(const std::u16string& folder) {
  throw EFolderError(FolderAction::kWatch, folder, ::GetLastError());
}

}  // namespace

// Under the prefix the system no longer resolves dots or relative parts, so the folder part must
// be full beforehand. With D:\in as the current folder, con.xml becomes \\?\D:\in\con.xml. A path
// that has the prefix already comes back unchanged, so applying this twice does no harm.
std::u16string LiteralPath(const std::u16string& path) {
  if (path.starts_with(u"\\\\?\\")) {
    return path;
  }
  // The folders are made whole; the last name is kept as it is, trailing dots and all.
  const std::size_t cut = path.find_last_of(u"\\/");
  // Without a separator the folder is the current one. A separator in first place is kept as the
  // folder, since cutting before it would leave an empty path.
  std::u16string full =
      ExpandFileName(cut == std::u16string::npos ? u"." : path.substr(0, cut == 0 ? 1 : cut));
  if (!full.ends_with(u'\\')) {
    full += u'\\';
  }
  full += cut == std::u16string::npos ? path : path.substr(cut + 1);
  if (full.starts_with(u"\\\\")) {
    return u"\\\\?\\UNC\\" + full.substr(2);
  }
  return u"\\\\?\\" + full;
}

namespace {

// The name is added after the folder has its prefix, so it reaches the system exactly as given.
// EntryNames also passes the search pattern * through here.
std::u16string Child(const std::u16string& folder, const std::u16string& name) {
  std::u16string path = LiteralPath(folder);
  if (!path.ends_with(u'\\')) {
    path += u'\\';
  }
  return path + name;
}

}  // namespace

struct StopRequest::State {
  std::atomic<bool> requested{false};
  UniqueEvent event;
};

StopRequest::StopRequest() : state_(std::make_unique<State>()) {
  // Manual reset, and never reset afterwards: one request wakes all the waits, also those that
  // begin later.
  state_->event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!state_->event) {
    throw EInOutError(u"Cannot create a stop request. " + SysErrorMessage(::GetLastError()));
  }
}

StopRequest::~StopRequest() = default;

void StopRequest::Request() const noexcept {
  // The flag goes first, so that a thread woken by the event finds Requested true. Asking again
  // changes nothing.
  state_->requested = true;
  ::SetEvent(state_->event.get());
}

bool StopRequest::Requested() const noexcept {
  return state_->requested;
}

bool StopRequest::WaitFor(std::chrono::milliseconds timeout) const {
  ::WaitForSingleObject(state_->event.get(), static_cast<DWORD>(timeout.count()));
  // The flag decides, not the result of the wait, so a request that comes just as the time runs
  // out still counts.
  return Requested();
}

struct StopOnSignals::State {
  UniqueEvent finished;
};

StopOnSignals::StopOnSignals(const StopRequest& stop) : state_(std::make_unique<State>()) {
  // Manual reset, because several control events may be waiting at once, each on its own thread,
  // and all must be let go.
  state_->finished.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  finishedEvent = state_->finished.get();
  // The event and the request are in place before the handler is registered, as it may run at once
  // on another thread. The request must outlive this object.
  signalledStop = &stop;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopOnSignals::~StopOnSignals() {
  // The work has ended: a console that is closing may close now.
  ::SetEvent(finishedEvent);
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  signalledStop = nullptr;
}

// While a read is under way the system writes into overlapped and buffer, so this state must
// neither move nor be freed until the read has finished or its cancelling is complete.
struct FolderWatch::State {
  std::u16string path;
  UniqueFileHandle folder;
  UniqueEvent changed;
  OVERLAPPED overlapped{};
  // True from the start of a read until its result is taken or it is cancelled. A Wait that times
  // out leaves it true, and the next one goes on with the same read.
  bool reading = false;
  alignas(DWORD) char buffer[64 * 1024];
};

FolderWatch::FolderWatch(const std::u16string& folder, const StopRequest& stop)
    : stop_(stop), state_(std::make_unique<State>()) {
  state_->path = folder;
  // The result is not needed, as the check below sees an empty folder handle. No read is under way
  // yet, so Rewatch leaves the overlapped structure alone.
  Rewatch();
  state_->changed.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!state_->folder || !state_->changed) {
    FailWatching(folder);
  }
  state_->overlapped.hEvent = state_->changed.get();
}

FolderWatch::~FolderWatch() {
  // Cancelling only asks. The blocking GetOverlappedResult waits until the system has let go of
  // the buffer, which is freed right after.
  if (state_->reading) {
    ::CancelIoEx(state_->folder.get(), &state_->overlapped);
    DWORD bytes = 0;
    ::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, TRUE);
  }
}

// Ends a read on the old handle before replacing it, for the reason given in the destructor. What
// that read had gathered is dropped. When opening fails the handle is left empty, and Rewatch can
// be called again.
bool FolderWatch::Rewatch() {
  if (state_->reading) {
    ::CancelIoEx(state_->folder.get(), &state_->overlapped);
    DWORD bytes = 0;
    ::GetOverlappedResult(state_->folder.get(), &state_->overlapped, &bytes, TRUE);
    state_->reading = false;
  }
  // Backup semantics are what lets CreateFileW open a folder, and the overlapped flag lets Wait
  // time out. Sharing for deletion leaves other programs free to rename or delete the folder while
  // it is watched.
  state_->folder.reset(::CreateFileW(WideChars(LiteralPath(state_->path)), FILE_LIST_DIRECTORY,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  return static_cast<bool>(state_->folder);
}

bool FolderWatch::StopRequested() const {
  return stop_.Requested();
}

bool FolderWatch::ReportsClosing() {
  return false;
}

FolderChanges FolderWatch::Wait(std::chrono::milliseconds timeout) {
  FolderChanges changes;
  if (StopRequested()) {
    return changes;
  }
  // The event is still set from the last finished read. Between two reads the system goes on
  // collecting changes for the open handle.
  if (!state_->reading) {
    ::ResetEvent(state_->changed.get());
    // Looks at this folder only, not those below it. Folder names are not asked for, so making or
    // renaming a subfolder is not reported as such.
    state_->reading =
        ::ReadDirectoryChangesW(
            state_->folder.get(), state_->buffer, sizeof state_->buffer, FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
            nullptr, &state_->overlapped, nullptr) != FALSE;
    if (!state_->reading) {
      // Only the looks at the folder tell what arrives then, and whether it is still there.
      changes.lost = true;
      changes.gone =
          ::GetFileAttributesW(WideChars(LiteralPath(state_->path))) == INVALID_FILE_ATTRIBUTES;
    }
  }
  const HANDLE waits[] = {state_->changed.get(), stop_.state_->event.get()};
  // Without a read only the stop event is waited on, so a caller that loops over a missing folder
  // still pauses for the timeout. Index 0 then means the stop, which is why reading is tested
  // before woke. With both events set the lower index wins, and the changes are delivered before
  // the stop.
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
  // Records are chained by their distance in bytes to the next, and zero marks the last. The name
  // is not zero-terminated and its length is in bytes: a.xml has 10, which makes 5 characters.
  for (DWORD at = 0;;) {
    FILE_NOTIFY_INFORMATION entry;
    std::memcpy(&entry, state_->buffer + at, sizeof entry);
    std::u16string name(entry.FileNameLength / sizeof(wchar_t), u'\0');
    std::memcpy(name.data(), state_->buffer + at + offsetof(FILE_NOTIFY_INFORMATION, FileName),
                entry.FileNameLength);
    // A rename within the folder gives kMovedIn for the new name, while a file moved in from
    // another folder comes as added, so as kMade. Removals and old names give no event.
    if (entry.Action == FILE_ACTION_RENAMED_NEW_NAME) {
      changes.events.emplace_back(std::move(name), EntryEvent::kMovedIn);
    } else if (entry.Action == FILE_ACTION_ADDED || entry.Action == FILE_ACTION_MODIFIED) {
      changes.events.emplace_back(std::move(name), EntryEvent::kMade);
    }
    if (entry.NextEntryOffset == 0) {
      break;
    }
    at += entry.NextEntryOffset;
  }
  return changes;
}

// Share mode 0 makes the opening fail while another program has the file open. The answer holds
// only for that moment, as the handle closes on return; a missing file gives false too.
bool FileFreeOfWriters(const std::u16string& path) {
  const UniqueFileHandle file(::CreateFileW(WideChars(LiteralPath(path)), GENERIC_READ, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return static_cast<bool>(file);
}

std::vector<std::u16string> EntryNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(WideChars(Child(folder, u"*")), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    // Leaves out real folders, the entries . and .. among them, but keeps links to folders, which
    // carry both attributes. A folder that cannot be searched gives the same empty list as an
    // empty one.
    const bool folderItself = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                              (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (!folderItself) {
      names.emplace_back(reinterpret_cast<const char16_t*>(found.cFileName));
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

// Names are UTF-16 here and EntryNames passes them on unconverted, so no byte can fail to fit.
bool HoldsInvalidBytes(std::u16string_view) {
  return false;
}

bool FolderTakesFiles(const std::u16string& folder) {
  // Made full first: "ut\", "ut/" and "." name folders.
  std::u16string path = ExpandFileName(folder.empty() ? u"." : folder);
  while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/') &&
         path[path.size() - 2] != u':') {
    path.pop_back();
  }
  const DWORD attributes = ::GetFileAttributesW(WideChars(LiteralPath(path)));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Counted in UTF-16 units: "før" is 3 here, but 4 bytes in UTF-8 on Linux.
std::size_t NameLength(std::u16string_view name) {
  return name.size();
}

std::optional<EntryStamp> StampOfEntry(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(WideChars(LiteralPath(path)), GetFileExInfoStandard, &info)) {
    return std::nullopt;
  }
  // Size and time come in two halves: a high part of 1 and a low part of 5 make 4294967301. The
  // time counts 100-nanosecond steps, not nanoseconds as on Linux, so stamps compare only with
  // others from the same system.
  return EntryStamp{
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
      static_cast<std::int64_t>(
          (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
          info.ftLastWriteTime.dwLowDateTime),
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0};
}

// The folder is named by its path each time it is used: a link put in its place since it
// was opened is refused there, never followed.
struct FolderHandle::State {
  bool followLink = false;

  // A path with nothing at it passes, and the write or move that follows then fails with the
  // system's own error.
  void RefuseLinkInPlace(const std::u16string& path) const {
    const DWORD attributes = ::GetFileAttributesW(WideChars(LiteralPath(path)));
    if (!followLink && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      throw ELinkedFolder(path);
    }
  }
};

FolderHandle::FolderHandle(const std::u16string& path, bool followLink)
    : path_(path), state_(std::make_unique<State>()) {
  state_->followLink = followLink;
  const DWORD attributes = ::GetFileAttributesW(WideChars(LiteralPath(path)));
  // Tested before the folder attribute, because a link to a folder carries both and would pass as
  // a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      !followLink) {
    throw ELinkedFolder(path);
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // When a file stands at the path the query itself succeeded and left no error code, so
    // ERROR_DIRECTORY is supplied.
    const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY;
    throw EFolderError(FolderAction::kOpen, path, error);
  }
}

FolderHandle::~FolderHandle() = default;

// Another folder made at the same path counts as not gone, since only the path is looked up.
bool FolderHandle::Gone() const {
  return ::GetFileAttributesW(WideChars(LiteralPath(path_))) == INVALID_FILE_ATTRIBUTES;
}

bool FolderHandle::Holds(const std::u16string& name) const {
  return ::GetFileAttributesW(WideChars(Child(path_, name))) != INVALID_FILE_ATTRIBUTES;
}

void FolderHandle::WriteFile(const std::u16string& name, std::string_view bytes) const {
  state_->RefuseLinkInPlace(path_);
  const std::u16string file = Child(path_, name);
  const UniqueFileHandle handle(::CreateFileW(WideChars(file), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr));
  DWORD written = 0;
  // The size is passed as 32 bits, and comparing written with the full size catches what does not
  // fit: 4294967301 bytes would be passed as 5 and end in the exception.
  if (!handle ||
      !::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
      written != bytes.size()) {
    // Taken before any further system call can overwrite it.
    const DWORD error = ::GetLastError();
    if (handle) {
      ::DeleteFileW(WideChars(file));
    }
    throw EFolderError(FolderAction::kWrite, path_ + u"\\" + name, error);
  }
}

void FolderHandle::Remove(const std::u16string& name) const noexcept {
  ::DeleteFileW(WideChars(Child(path_, name)));
}

void FolderHandle::SyncNames() const {}

bool MoveWithoutReplacing(const FolderHandle& from, const std::u16string& name,
                          const FolderHandle& to, const std::u16string& newName) {
  to.state_->RefuseLinkInPlace(to.Path());
  // Without the replace flag a taken name is an error, turned into false below. Without the copy
  // flag a move to another volume fails and throws, rather than becoming a copy that could be seen
  // half done.
  if (::MoveFileExW(WideChars(Child(from.Path(), name)), WideChars(Child(to.Path(), newName)),
                    MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return false;
  }
  throw EFolderError(FolderAction::kMove, from.Path() + u"\\" + name, error,
                     to.Path() + u"\\" + newName);
}

}  // namespace tandrel
