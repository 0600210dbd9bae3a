#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now; false when the system reports that buffered data could not be written.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

std::u16string ReadAllText(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  FileDescriptor file(open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return DecodeFileOrThrow(bytes);
}

void WriteAllText(const std::u16string& path, const std::u16string& text) {
  CheckPathForFileAccess(path);
  const std::string native = Utf16ToUtf8(path);
  // A read-only file is refused even for the superuser, as a read-only file is on Windows.
  struct stat info {};
  if (stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, EACCES));
  }
  FileDescriptor file(open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.Valid()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, static_cast<unsigned long>(errno)));
  }
  const std::string bytes = Utf16ToUtf8(text);
  std::size_t done = 0;
  bool written = true;
  while (done < bytes.size()) {
    const ssize_t put = write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  struct stat opened {};
  const bool regular = fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
  written = file.Close() && written;
  if (!written) {
    // A cut-off printer file must never reach a printer.
    if (regular) {
      unlink(native.c_str());
    }
    throw EWriteError(u"Stream write error");
  }
}

}  // namespace tandrel
