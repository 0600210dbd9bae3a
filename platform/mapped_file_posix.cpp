/*
 * Maps a whole regular file read-only; the descriptor is needed only inside the constructor, since
 * the mapping outlives it. Unmap resets the fields, so a second call does nothing.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/mapped_file.h"
#include "platform/posix_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

MappedFile::MappedFile(const std::u16string& path) {
  const UniqueFd file = OpenFileForReading(path);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  // fstat succeeds for folders and pipes too and sets no errno then, hence the fixed EINVAL.
  if (!S_ISREG(info.st_mode)) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, EINVAL));
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  // mmap rejects a length of zero; data_ stays null, which Unmap skips.
  if (info.st_size == 0) {
    return;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* const data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  // MAP_FAILED is not null, so a null test would miss the failure.
  if (data == MAP_FAILED) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  data_ = static_cast<const char*>(data);
  size_ = size;
}

void MappedFile::Unmap() noexcept {
  if (data_ != nullptr) {
    munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
  }
}

}  // namespace tandrel
