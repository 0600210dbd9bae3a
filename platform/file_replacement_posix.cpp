// The steps of a file replacement on Linux: the new file is made without a name (O_TMPFILE)
// where the file system allows, so that a process killed while writing leaves nothing
// behind; it gets a name only when it takes the target's place.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/file_replacement_internal.h"
#include "platform/posix_file.h"
#include "platform/unicode.h"

namespace tandrel::file_replacement_detail {

namespace fs = std::filesystem;

namespace {

int Fd(std::intptr_t file) {
  return static_cast<int>(file);
}

SystemError LastError() {
  return static_cast<SystemError>(errno);
}

// Gives the unnamed file open as fd the name path; fails when path exists.
bool LinkUnnamedFile(int fd, const fs::path& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

SystemError WriteAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return count == 0 ? ENOSPC : LastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += count;
  }
  return 0;
}

}  // namespace

bool CloseOsFile(std::intptr_t file) noexcept {
  return CloseDescriptor(Fd(file));
}

SystemError InspectTarget(const std::u16string& path, Target& target) {
  const std::string native = Utf16ToUtf8(path);
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      target = {TargetKind::kMissing, FollowSymbolicLinks(native)};
    } else {
      target = {TargetKind::kOther, native};  // opened directly, to fail as the system tells
    }
    return 0;
  }
  if (!S_ISREG(info.st_mode)) {
    target = {TargetKind::kOther, native};
    return 0;
  }
  // A read-only file is refused even for the superuser, as a read-only file is on Windows.
  // Any other file the process may not write is refused as writing it would be: a rename
  // over it would pass where the folder allows, but the file is not the process's to change.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EACCES;
  }
  if (::faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) != 0) {
    return LastError();
  }
  target = {TargetKind::kFile, FollowSymbolicLinks(native)};
  return 0;
}

unsigned long CurrentProcessId() noexcept {
  return static_cast<unsigned long>(::getpid());
}

bool ProcessRunning(unsigned long id) noexcept {
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void RemoveFileNamed(const std::filesystem::path& name) noexcept {
  ::unlink(name.c_str());
}

SystemError CreateUnnamedFile(const fs::path& folder, OsFile& file) {
  // The file takes a name through /proc: without it, the file gets a name at once.
  static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
  if (!canLink) {
    return EOPNOTSUPP;
  }
  file.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  return file ? 0 : LastError();
}

SystemError CreateNamedFile(const fs::path& name, OsFile& file) {
  file.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  return file ? 0 : LastError();
}

// Kernels and file systems without O_TMPFILE refuse it in these ways.
bool IsUnsupported(SystemError error) noexcept {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool IsFolderRefusal(SystemError error) noexcept {
  return error == EACCES || error == EPERM || error == EROFS;
}

bool IsAlreadyTaken(SystemError error) noexcept {
  return error == EEXIST;
}

bool IsDiskFull(SystemError error) noexcept {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

SystemError OpenInPlace(const std::u16string& path, OsFile& file) {
  file.reset(::open(Utf16ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  return file ? 0 : LastError();
}

SystemError OpenDirect(const std::u16string& path, OsFile& file) {
  file.reset(::open(Utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  return file ? 0 : LastError();
}

SystemError WriteBytes(std::intptr_t file, std::string_view bytes) {
  return WriteAll(Fd(file), bytes) ? 0 : LastError();
}

SystemError ReadFromStart(std::intptr_t file, std::string& bytes) {
  bytes.clear();
  if (::lseek(Fd(file), 0, SEEK_SET) != 0 || !ReadToEnd(Fd(file), bytes)) {
    return LastError();
  }
  return 0;
}

SystemError Rewrite(std::intptr_t file, std::string_view bytes) {
  if (const SystemError error = WriteAt(Fd(file), bytes, 0)) {
    return error;
  }
  return ::ftruncate(Fd(file), static_cast<off_t>(bytes.size())) == 0 ? 0 : LastError();
}

SystemError CarryOverMetadata(const fs::path& old, std::intptr_t file) {
  struct stat info {};
  if (::stat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return 0;  // a new file: the usual permissions of the process
  }
  // Owner and group before the mode, since a change of owner takes set-user-ID bits away.
  // Only the superuser gives a file to another user, and others their file to their own
  // groups: what the system refuses stays as the new file has it.
  if (::fchown(Fd(file), info.st_uid, info.st_gid) != 0) {
    (void)!::fchown(Fd(file), static_cast<uid_t>(-1), info.st_gid);
  }
  return ::fchmod(Fd(file), info.st_mode & 07777) == 0 ? 0 : LastError();
}

SystemError FlushFile(std::intptr_t file) {
  return ::fsync(Fd(file)) == 0 ? 0 : LastError();
}

// One syncfs for each file system the files are on, instead of a flush (and a flush of the
// disk's cache) for each file. It reports a write that failed on the file system since the
// files were opened.
std::vector<SystemError> FlushTogether(const std::vector<std::intptr_t>& files,
                                       const std::vector<fs::path>& folders) {
  std::vector<SystemError> outcomes(files.size(), 0);
  if (files.size() == 1) {
    outcomes[0] = FlushFile(files[0]);
    return outcomes;
  }
  std::vector<std::pair<fs::path, SystemError>> synced;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto done = std::find_if(synced.begin(), synced.end(),
                             [&](const auto& entry) { return entry.first == folders[i]; });
    if (done == synced.end()) {
      synced.emplace_back(folders[i], ::syncfs(Fd(files[i])) == 0 ? 0 : LastError());
      done = synced.end() - 1;
    }
    outcomes[i] = done->second;
  }
  return outcomes;
}

SystemError MoveOverTarget(OsFile& file, fs::path& name, const fs::path& target,
                           bool targetExists) {
  if (name.empty()) {
    // A new target takes the complete file's name at once; an existing one is replaced by a
    // rename, for which the file has a name of its own for that moment only.
    if (!targetExists && LinkUnnamedFile(Fd(file.get()), target)) {
      return 0;
    }
    if (!targetExists && errno != EEXIST) {
      return LastError();
    }
    for (int attempt = 0; attempt < 100 && name.empty(); ++attempt) {
      fs::path candidate = TemporaryName(target);
      if (LinkUnnamedFile(Fd(file.get()), candidate)) {
        name = std::move(candidate);
      } else if (errno != EEXIST) {
        return LastError();
      }
    }
    if (name.empty()) {
      return EEXIST;
    }
  } else if (!file.close()) {
    return LastError();  // a delayed write error
  }
  if (::rename(name.c_str(), target.c_str()) != 0) {
    return LastError();
  }
  name.clear();
  return 0;
}

void RemoveTemporaryFile(OsFile& file, const fs::path& name) noexcept {
  if (!name.empty()) {
    ::unlink(name.c_str());
  }
  file.reset();
}

void SyncFolder(const fs::path& folder) noexcept {
  // The files are in place already: a failure here changes nothing.
  const UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle) {
    ::fsync(handle.get());
  }
}

void SyncMovedFile(std::intptr_t) noexcept {}

}  // namespace tandrel::file_replacement_detail
