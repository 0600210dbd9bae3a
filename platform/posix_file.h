// Files by descriptor on Linux: an owning descriptor and whole reads and writes.
// Only for Linux sources.
#pragma once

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

}  // namespace tandrel
