#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/posix_file.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

FileText ReadAllTextWithEncoding(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  FileDescriptor file(open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  std::string bytes;
  if (!ReadToEnd(file.Get(), bytes)) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  return DecodeFileText(bytes);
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
  // Converted before the file is opened, so that running out of memory here leaves an
  // existing printer file as it was.
  const std::string bytes = Utf16ToUtf8(text);
  FileDescriptor file(open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, static_cast<unsigned long>(errno)));
  }
  bool written = WriteAll(file.Get(), bytes);
  struct stat opened {};
  const bool regular = fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
  written = file.Close() && written;
  if (!written) {
    // A cut-off printer file must never reach a printer. Through a link, the file it points
    // to is the one removed.
    if (regular) {
      std::unique_ptr<char, decltype(&std::free)> target(realpath(native.c_str(), nullptr),
                                                         &std::free);
      unlink(target ? target.get() : native.c_str());
    }
    throw EWriteError(u"Stream write error");
  }
}

}  // namespace tandrel
