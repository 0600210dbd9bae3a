// An owning handle of an open file on Windows. Only for Windows sources.
#pragma once

#include <windows.h>

#include <utility>

namespace tandrel {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) noexcept : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE Get() const noexcept { return handle_; }
  bool IsOpen() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes at once and tells whether that succeeded.
  bool Close() noexcept {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return !(handle != INVALID_HANDLE_VALUE && handle != nullptr) || CloseHandle(handle) != FALSE;
  }

 private:
  HANDLE handle_;
};

}  // namespace tandrel
