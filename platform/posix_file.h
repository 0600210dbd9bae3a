// Files by descriptor on Linux: an owning descriptor and whole reads and writes.
// Only for Linux sources.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tandrel {

// An open file descriptor, closed when the object goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const noexcept { return fd_; }
  bool IsOpen() const noexcept { return fd_ >= 0; }
  // Closes at once and tells whether that succeeded: a delayed write error shows here.
  bool Close() noexcept;

 private:
  int fd_;
};

// Reads from the descriptor to its end, or until more than maxBytes have been read; false
// with errno set when a read fails.
bool ReadToEnd(int fd, std::string& bytes, std::size_t maxBytes = std::string::npos);

// Writes all the bytes; false with errno set when the system takes fewer.
bool WriteAll(int fd, std::string_view bytes);

// The file a path names once symbolic links are followed (up to 40 of them), so that a
// file replaced through a link is the one the link points to, and the link stays.
std::filesystem::path FollowSymbolicLinks(std::filesystem::path path);

// Where replacing a file failed, with the system's error code.
struct ReplaceFailure {
  enum Step {
    kCreate,  // the new file could not be made in the folder
    kWrite,   // the bytes could not be written whole or forced to disk
    kRename,  // the new file could not take the target's place
  } step;
  int error;
};

// Writes the bytes to a new file in the target's folder, forces them to disk and renames the
// new file over the target in one step, so that the target is the old file or the whole new
// one at every moment. mode gives the new file's permission bits; without it the file gets
// the usual ones of the process. Where the file system allows, the new file has no name at
// all until it is complete, so that a process killed while writing leaves nothing behind;
// a named new file is removed again after any failure. Nothing on success.
std::optional<ReplaceFailure> ReplaceFileWhole(const std::filesystem::path& target,
                                               std::string_view bytes, std::optional<mode_t> mode);

}  // namespace tandrel
