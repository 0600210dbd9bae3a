#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/file_replacement_internal.h"
#include "platform/text_file_internal.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace file_replacement_detail {

// A writer ended in the moment between letting its new file keep its name and moving it over
// the target leaves that file behind. The first write of a process into a folder removes
// the ones whose writer is no longer running (once per folder, so that a batch does not
// search its folder for every file).
void RemoveLeftTemporaries(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> searched;
  {
    const std::lock_guard lock(mutex);
    if (!searched.insert(folder).second) {
      return;
    }
  }
  for (const std::u16string& found : FindMatchingFiles((folder / u".*.tmp-*").u16string())) {
    const fs::path name(found);
    const std::u16string file = name.filename().u16string();
    const std::size_t mark = file.rfind(u".tmp-");
    if (mark == std::u16string::npos) {
      continue;
    }
    const std::u16string rest = file.substr(mark + 5);
    unsigned long writer = 0;
    std::size_t digits = 0;
    for (; digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9'; ++digits) {
      writer = writer * 10 + static_cast<unsigned long>(rest[digits] - u'0');
    }
    const bool counted = digits + 1 < rest.size() && rest[digits] == u'-' &&
                         rest.find_first_not_of(u"0123456789", digits + 1) == std::u16string::npos;
    if (digits == 0 || !counted || writer == CurrentProcessId() || ProcessRunning(writer)) {
      continue;
    }
    RemoveFileNamed(name);
  }
}

// Whether a unit of a name continues the character before it (UTF-8, or UTF-16 on Windows).
template <typename Unit>
bool IsContinuation(Unit unit) {
  if constexpr (sizeof(Unit) == 1) {
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
  } else {
    return unit >= 0xDC00 && unit <= 0xDFFF;
  }
}

fs::path TemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string mark =
      ".tmp-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(counter++);
  // A name as long as the file system takes leaves no room for the marks: the start of it
  // is kept, with a short hash of the whole for the reader.
  constexpr std::size_t kLongestName = 255;
  auto file = target.filename().native();
  if (1 + file.size() + mark.size() > kLongestName) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08zx",
                  std::hash<fs::path::string_type>{}(file)&0xFFFFFFFFu);
    std::size_t keep = kLongestName - 1 - mark.size() - std::strlen(hash);
    // Not in the middle of a character.
    while (keep > 0 && keep < file.size() && IsContinuation(file[keep])) {
      --keep;
    }
    file.resize(keep);
    file += fs::path(hash).native();
  }
  fs::path name(".");
  name += file;
  name += mark;
  return target.parent_path() / name;
}

}  // namespace file_replacement_detail

using namespace file_replacement_detail;

namespace {

// Pieces smaller than this are gathered before they are written.
constexpr std::size_t kWriteSize = std::size_t{1} << 18;

[[noreturn]] void ThrowCannotCreate(const std::u16string& path, SystemError error) {
  throw EInOutError(FileErrorMessage(u"Cannot create", path, error));
}

[[noreturn]] void ThrowWriteError() {
  throw EWriteError(u"Stream write error");
}

}  // namespace

FileReplacement::FileReplacement(const std::u16string& path) : path_(path) {
  CheckPathForFileAccess(path);
  Target target;
  if (const SystemError refused = InspectTarget(path, target)) {
    ThrowCannotCreate(path, refused);
  }
  target_ = std::move(target.file);
  if (target.kind == TargetKind::kOther) {
    if (const SystemError error = OpenDirect(path, file_)) {
      ThrowCannotCreate(path, error);
    }
    mode_ = Mode::kDirect;
    return;
  }
  targetExists_ = target.kind == TargetKind::kFile;
  RemoveLeftTemporaries(Folder());
  SystemError error = CreateUnnamedFile(Folder(), file_);
  if (IsUnsupported(error)) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temporary_ = TemporaryName(target_);
      error = CreateNamedFile(temporary_, file_);
      if (!IsAlreadyTaken(error)) {
        break;
      }
    }
  }
  if (error == 0) {
    mode_ = Mode::kReplace;
    return;
  }
  temporary_.clear();
  if (IsFolderRefusal(error)) {
    // The folder takes no new file; the file itself may still be written.
    if (const SystemError inPlace = OpenInPlace(path, file_)) {
      ThrowCannotCreate(path, inPlace);
    }
    mode_ = Mode::kInPlace;
    return;
  }
  if (IsDiskFull(error)) {
    ThrowWriteError();
  }
  ThrowCannotCreate(path, error);
}

FileReplacement::~FileReplacement() {
  Discard();
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      mode_(std::exchange(other.mode_, Mode::kEnded)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      held_(std::move(other.held_)),
      targetExists_(other.targetExists_) {}

void FileReplacement::Write(std::string_view bytes) {
  switch (mode_) {
    case Mode::kEnded:
      ThrowWriteError();
    case Mode::kInPlace:
    case Mode::kDirect:
      held_.append(bytes);
      return;
    case Mode::kReplace:
      break;
  }
  if (held_.size() + bytes.size() < kWriteSize) {
    held_.append(bytes);
    return;
  }
  SystemError error = WriteBytes(file_.get(), held_);
  held_.clear();
  if (error == 0) {
    error = WriteBytes(file_.get(), bytes);
  }
  if (error != 0) {
    FailWriting();
  }
}

void FileReplacement::Commit() {
  switch (mode_) {
    case Mode::kReplace:
      FinishWriting();
      if (FlushFile(file_.get()) != 0) {
        FailWriting();
      }
      MoveIntoPlace();
      SyncFolder(Folder());
      return;
    case Mode::kInPlace:
      CommitInPlace();
      return;
    case Mode::kDirect:
      CommitDirect();
      return;
    case Mode::kEnded:
      ThrowWriteError();
  }
}

void FileReplacement::FinishWriting() {
  if (WriteBytes(file_.get(), held_) != 0) {
    FailWriting();
  }
  std::string().swap(held_);
  if (CarryOverMetadata(target_, file_.get()) != 0) {
    FailWriting();
  }
}

void FileReplacement::MoveIntoPlace() {
  if (const SystemError error = MoveOverTarget(file_, temporary_, target_, targetExists_)) {
    Discard();
    if (IsDiskFull(error)) {
      ThrowWriteError();
    }
    ThrowCannotCreate(path_, error);
  }
  SyncMovedFile(file_.get());
  file_.reset();
  mode_ = Mode::kEnded;
}

// The new bytes go over the old ones, which are read first and written back if the new
// ones do not reach the disk whole: the old blocks stay the file's meanwhile, so that
// writing the old bytes back needs no room the disk may lack.
void FileReplacement::CommitInPlace() {
  mode_ = Mode::kEnded;
  std::string old;
  if (ReadFromStart(file_.get(), old) != 0) {
    file_.reset();
    ThrowWriteError();
  }
  SystemError error = Rewrite(file_.get(), held_);
  if (error == 0) {
    error = FlushFile(file_.get());
  }
  if (error != 0) {
    Rewrite(file_.get(), old);
    FlushFile(file_.get());
    file_.reset();
    ThrowWriteError();
  }
  if (!file_.close()) {
    ThrowWriteError();
  }
}

void FileReplacement::CommitDirect() {
  mode_ = Mode::kEnded;
  const SystemError error = WriteBytes(file_.get(), held_);
  if (!file_.close() || error != 0) {
    ThrowWriteError();
  }
}

void FileReplacement::Discard() noexcept {
  if (mode_ == Mode::kReplace) {
    RemoveTemporaryFile(file_, temporary_);
  }
  mode_ = Mode::kEnded;
  file_.reset();
  temporary_.clear();
  std::string().swap(held_);
}

void FileReplacement::FailWriting() {
  Discard();
  ThrowWriteError();
}

fs::path FileReplacement::Folder() const {
  return target_.has_parent_path() ? target_.parent_path() : fs::path(".");
}

FileReplacementBatch::FileReplacementBatch(std::size_t groupSize)
    : groupSize_(std::max<std::size_t>(groupSize, 1)) {
  group_.reserve(groupSize_);
}

FileReplacementBatch::~FileReplacementBatch() = default;

std::size_t FileReplacementBatch::Add(FileReplacement replacement) {
  const std::size_t outcome = outcomes_.size();
  outcomes_.emplace_back();
  try {
    if (replacement.mode_ != FileReplacement::Mode::kReplace) {
      replacement.Commit();
      return outcome;
    }
    replacement.FinishWriting();
  } catch (...) {
    outcomes_[outcome] = std::current_exception();
    return outcome;
  }
  group_.push_back(Held{std::move(replacement), outcome});
  if (group_.size() >= groupSize_) {
    CommitGroup();
  }
  return outcome;
}

std::vector<std::exception_ptr> FileReplacementBatch::Commit() {
  if (!group_.empty()) {
    CommitGroup();
  }
  return std::exchange(outcomes_, {});
}

void FileReplacementBatch::CommitGroup() {
  std::vector<std::intptr_t> files;
  std::vector<fs::path> fileFolders;
  files.reserve(group_.size());
  fileFolders.reserve(group_.size());
  for (const Held& held : group_) {
    files.push_back(held.replacement.file_.get());
    fileFolders.push_back(held.replacement.Folder());
  }
  const std::vector<SystemError> flushed = FlushTogether(files, fileFolders);
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < group_.size(); ++i) {
    FileReplacement& replacement = group_[i].replacement;
    try {
      if (flushed[i] != 0) {
        replacement.FailWriting();
      }
      replacement.MoveIntoPlace();
      if (std::find(folders.begin(), folders.end(), fileFolders[i]) == folders.end()) {
        folders.push_back(fileFolders[i]);
      }
    } catch (...) {
      outcomes_[group_[i].outcome] = std::current_exception();
    }
  }
  for (const fs::path& folder : folders) {
    SyncFolder(folder);
  }
  group_.clear();
}

}  // namespace tandrel
