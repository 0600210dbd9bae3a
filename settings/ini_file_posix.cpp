// The settings file on Linux: read whole for every read, and replaced whole for every
// write by a new file renamed over it, so that a crash or a full disk never leaves a
// half-written file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/exceptions.h"
#include "platform/posix_file.h"
#include "platform/unicode.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace tandrel {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;

// A file that is removed when the object goes, unless it was kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Keep() noexcept { path_.clear(); }

 private:
  std::string path_;
};

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string bytes;
  if (!ReadToEnd(file.Get(), bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// The file a path names once symbolic links are followed, so that a write replaces the
// file that the link points to and the link stays.
fs::path FollowLinks(fs::path path) {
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

// The write bits are checked by hand: the super-user could write anyway, but a file or
// folder that nobody may write is not to be changed.
bool IsWritableFolder(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         (status.st_mode & kAnyWrite) != 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// A new file in the folder under a name that no other file has.
int CreateUniqueFile(const fs::path& folder, const std::string& baseName, mode_t mode,
                     std::string& path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = (folder / ("." + baseName + ".tmp-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++)))
               .string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Writes the bytes to a new file beside the target, forces them to disk and renames the new
// file over the target. The target's permission bits are kept; a new file gets the usual
// ones of the process. On failure the target is as it was and no new file stays.
bool ReplaceFile(const fs::path& target, const fs::path& folder, std::string_view bytes,
                 std::optional<mode_t> keepMode) {
  std::string temporaryPath;
  FileDescriptor file(
      CreateUniqueFile(folder, target.filename().string(), keepMode.value_or(0666), temporaryPath));
  if (!file.IsOpen()) {
    return false;
  }
  TemporaryFile temporary(temporaryPath);
  if (keepMode && ::fchmod(file.Get(), *keepMode) != 0) {
    return false;
  }
  if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close()) {
    return false;
  }
  if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
    return false;
  }
  temporary.Keep();
  // The rename itself reaches the disk with the folder; the file is in place already, so a
  // failure here changes nothing.
  FileDescriptor folderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderHandle.IsOpen()) {
    ::fsync(folderHandle.Get());
  }
  return true;
}

bool WriteSettings(const std::string& path, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) {
  const fs::path target = FollowLinks(fs::path(path));
  fs::path folder = target.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  if (!IsWritableFolder(folder)) {
    return false;
  }

  IniDocument document;
  std::optional<mode_t> keepMode;
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) || (status.st_mode & kAnyWrite) == 0 ||
        ::access(target.c_str(), W_OK) != 0) {
      return false;
    }
    const std::optional<std::string> bytes = ReadWholeFile(target.string());
    if (!bytes) {
      return false;
    }
    document = IniDocument(*bytes);
    keepMode = status.st_mode & kPermissionBits;
  } else if (errno != ENOENT) {
    return false;
  }

  document.Write(section, key, value);
  return ReplaceFile(target, folder, document.Bytes(), keepMode);
}

}  // namespace

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue) const {
  const std::optional<std::string> bytes = ReadWholeFile(Utf16ToUtf8(fileName_));
  const IniDocument document = bytes ? IniDocument(*bytes) : IniDocument();
  return document.Read(section, key, defaultValue);
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  if (!WriteSettings(Utf16ToUtf8(fileName_), section, key, value)) {
    throw EIniFileException(u"Unable to write to " + fileName_);
  }
}

// Every write is on disk when it returns: there is nothing to flush.
void TIniFile::UpdateFile() {}

}  // namespace tandrel
