#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/posix_file.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Asks the kernel to back the whole 2 MiB stretches of a large buffer about to be filled with
// huge pages: a template of many megabytes then costs a few dozen page faults instead of one
// for every 4 KiB, which on a virtual machine is much of the time its reading takes. A hint
// only; the buffer is the same either way.
void AdviseHugePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > start) {
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
}

// Reads an open file whole. A regular file over the limit fails before it is read; a device
// without end, once it has given more than the limit; what is no regular file at all, at
// once when only one is read.
std::string ReadOpenFile(const UniqueFd& file, const std::u16string& path, bool regularOnly) {
  std::string bytes;
  struct stat info {};
  const bool regular = fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
  if (regularOnly && !regular) {
    throw ENotRegularFile(kNotRegularFile);
  }
  if (regular) {
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
      ThrowFileTooLarge(path);
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    AdviseHugePages(bytes.data(), bytes.capacity());
  }
  if (!ReadToEnd(file.get(), bytes, kMaxFileBytes)) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  if (bytes.size() > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  return bytes;
}

}  // namespace

UniqueFd OpenFileForReading(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  UniqueFd file(open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  return file;
}

std::string ReadFileBytes(const std::u16string& path) {
  return ReadOpenFile(OpenFileForReading(path), path, false);
}

std::string ReadRegularFileBytes(const std::u16string& path) {
  // Without following a link and without waiting for a pipe's writer.
  const UniqueFd file(
      open(SystemName(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!file && errno == ELOOP) {
    throw ENotRegularFile(kNotRegularFile);
  }
  if (!file) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  return ReadOpenFile(file, path, true);
}

}  // namespace tandrel
