#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_file.h"

namespace tandrel {

namespace fs = std::filesystem;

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

}  // namespace tandrel
