#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/posix_file.h"

namespace tandrel {

namespace fs = std::filesystem;

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool FileDescriptor::Close() noexcept {
  const int fd = std::exchange(fd_, -1);
  return fd < 0 || ::close(fd) == 0;
}

bool ReadToEnd(int fd, std::string& bytes, std::size_t maxBytes) {
  char buffer[65536];
  while (bytes.size() <= maxBytes) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) {
      return true;
    }
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      if (count == 0) {
        errno = ENOSPC;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

fs::path FollowSymbolicLinks(fs::path path) {
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
      break;
    }
    const fs::path link = fs::read_symlink(path, error);
    if (error) {
      break;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

namespace {

fs::path FolderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// A name beside the target for its new file: hidden, and under no extension that a program
// watching the folder for printer files would take.
std::string TemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return (FolderOf(target) / ("." + target.filename().string() + ".tmp-" +
                              std::to_string(::getpid()) + "-" + std::to_string(counter++)))
      .string();
}

// The name of a new file, removed when the object goes unless it was released.
class NewFileName {
 public:
  NewFileName() = default;
  ~NewFileName() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  NewFileName(const NewFileName&) = delete;
  NewFileName& operator=(const NewFileName&) = delete;

  void Set(std::string path) noexcept { path_ = std::move(path); }
  const std::string& Get() const noexcept { return path_; }
  void Release() noexcept { path_.clear(); }

 private:
  std::string path_;
};

bool WriteAndSync(int fd, std::string_view bytes, std::optional<mode_t> mode) {
  // The mode given at creation has passed through the process's file-creation mask.
  if (mode && ::fchmod(fd, *mode) != 0) {
    return false;
  }
  return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// Gives the unnamed file open as fd the name path; fails when path exists.
bool LinkUnnamedFile(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::optional<ReplaceFailure> RenameOverTarget(NewFileName& name, const fs::path& target) {
  if (::rename(name.Get().c_str(), target.c_str()) != 0) {
    return ReplaceFailure{ReplaceFailure::kRename, errno};
  }
  name.Release();
  return std::nullopt;
}

// Writes the bytes to a file without a name (O_TMPFILE), which vanishes with the process if
// it is killed meanwhile. A new target takes the complete file's name at once; an existing
// one is replaced by a rename, for which the file has a name of its own for that moment
// only. False when the file system can make no unnamed file, or it cannot be given a name.
bool ReplaceThroughUnnamedFile(const fs::path& target, std::string_view bytes,
                               std::optional<mode_t> mode, std::optional<ReplaceFailure>& failure) {
  FileDescriptor file(
      ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode.value_or(0666)));
  if (!file.IsOpen()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return false;
    }
    failure = ReplaceFailure{ReplaceFailure::kCreate, errno};
    return true;
  }
  if (!WriteAndSync(file.Get(), bytes, mode)) {
    failure = ReplaceFailure{ReplaceFailure::kWrite, errno};
    return true;
  }
  if (LinkUnnamedFile(file.Get(), target.string())) {
    return true;
  }
  NewFileName name;
  for (int attempt = 0; attempt < 100 && name.Get().empty(); ++attempt) {
    std::string path = TemporaryName(target);
    if (LinkUnnamedFile(file.Get(), path)) {
      name.Set(std::move(path));
    } else if (errno != EEXIST) {
      return false;
    }
  }
  if (name.Get().empty()) {
    return false;
  }
  failure = RenameOverTarget(name, target);
  return true;
}

// A new file under a name that no other file has (O_EXCL, so two writers never share one);
// its descriptor, or -1 with errno set.
int CreateNamedFile(const fs::path& target, mode_t mode, NewFileName& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = TemporaryName(target);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      name.Set(std::move(path));
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

std::optional<ReplaceFailure> ReplaceThroughNamedFile(const fs::path& target,
                                                      std::string_view bytes,
                                                      std::optional<mode_t> mode) {
  NewFileName name;
  FileDescriptor file(CreateNamedFile(target, mode.value_or(0666), name));
  if (!file.IsOpen()) {
    return ReplaceFailure{ReplaceFailure::kCreate, errno};
  }
  if (!WriteAndSync(file.Get(), bytes, mode) || !file.Close()) {
    return ReplaceFailure{ReplaceFailure::kWrite, errno};
  }
  return RenameOverTarget(name, target);
}

}  // namespace

std::optional<ReplaceFailure> ReplaceFileWhole(const fs::path& target, std::string_view bytes,
                                               std::optional<mode_t> mode) {
  std::optional<ReplaceFailure> failure;
  if (!ReplaceThroughUnnamedFile(target, bytes, mode, failure)) {
    failure = ReplaceThroughNamedFile(target, bytes, mode);
  }
  if (failure) {
    return failure;
  }
  // The new name reaches the disk with the folder; the file is in place already, so a
  // failure here changes nothing.
  FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.IsOpen()) {
    ::fsync(folder.Get());
  }
  return std::nullopt;
}

}  // namespace tandrel
