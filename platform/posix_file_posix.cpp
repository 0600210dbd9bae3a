/*
 * Moves whole byte strings through descriptors: both loops retry a call that a signal interrupted
 * and carry on after a short count. File names take a reversible path, since NameFromSystem turns
 * undecodable bytes into lone low surrogates and SystemName turns those back into the same bytes.
 */
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix_file.h"
#include "platform/unicode.h"

namespace tandrel {

namespace fs = std::filesystem;

bool ReadToEnd(int fd, std::string& bytes, std::size_t maxBytes) {
  char buffer[65536];
  // Bytes already in the string count towards the limit. The last block may pass it, and the
  // result is still true, so callers compare the size with maxBytes themselves.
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

std::u16string NameFromSystem(std::string_view bytes) {
  std::u16string name;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + length <= bytes.size()) {
      if (auto decoded = DecodeUtf8Strict(bytes.substr(at, length))) {
        name += *decoded;
        at += length;
        continue;
      }
    }
    // A stray byte 0xE9 becomes U+DCE9. Only one byte is consumed, so decoding can resume at the
    // very next one.
    name += static_cast<char16_t>(0xDC00 + lead);
    ++at;
  }
  return name;
}

std::string SystemName(std::u16string_view name) {
  std::string bytes;
  std::size_t plain = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char16_t unit = name[at];
    // A low surrogate after a high one belongs to a real character: U+1F480 is D83D DC80, and its
    // second half must not become the byte 0x80.
    const bool afterHigh = at > 0 && name[at - 1] >= 0xD800 && name[at - 1] < 0xDC00;
    if (unit >= 0xDC80 && unit <= 0xDCFF && !afterHigh) {
      AppendUtf8(bytes, name.substr(plain, at - plain));
      bytes += static_cast<char>(unit - 0xDC00);
      plain = at + 1;
    }
  }
  AppendUtf8(bytes, name.substr(plain));
  return bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      if (count == 0) {
        // A write that returns 0 sets no errno, yet callers read it after a false result.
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
    // A relative target counts from the link's own directory: /a/b pointing to c gives /a/c.
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

}  // namespace tandrel
