// Files by descriptor on Linux: an owning descriptor and whole reads and writes.
// Only for Linux sources.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/unique_resource.h"

namespace tandrel {

// Closes a descriptor; false when the system reports an error, as a delayed write error.
inline bool CloseDescriptor(int fd) noexcept {
  return ::close(fd) == 0;
}

// An open file descriptor, closed when the object goes.
using UniqueFd = UniqueResource<int, CloseDescriptor, -1>;

// A file opened to be read whole, as templates and data files are: the path rules' exceptions,
// EFileNotFoundException, or EInOutError "Cannot open file ...".
UniqueFd OpenFileForReading(const std::u16string& path);

// Reads from the descriptor to its end, or until more than maxBytes have been read; false
// with errno set when a read fails.
bool ReadToEnd(int fd, std::string& bytes, std::size_t maxBytes = std::string::npos);

// Writes all the bytes; false with errno set when the system takes fewer.
bool WriteAll(int fd, std::string_view bytes);

// A file name's bytes as text: valid UTF-8 decoded, and each byte that is not part of a
// valid sequence kept as U+DC80..U+DCFF, so that SystemName gives the same bytes back.
std::u16string NameFromSystem(std::string_view bytes);
std::string SystemName(std::u16string_view name);

// The file a path names once symbolic links are followed (up to 40 of them), so that a
// file replaced through a link is the one the link points to, and the link stays.
std::filesystem::path FollowSymbolicLinks(std::filesystem::path path);

}  // namespace tandrel
