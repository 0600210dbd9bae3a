#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/posix_file.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

DecodedText ReadTextFile(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  FileDescriptor file(open(Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  // A file over the limit fails before it is read; a device without end, once it has given
  // more than the limit.
  std::string bytes;
  struct stat info {};
  if (fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
      ThrowFileTooLarge(path);
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  if (!ReadToEnd(file.Get(), bytes, kMaxFileBytes)) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, static_cast<unsigned long>(errno)));
  }
  if (bytes.size() > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  return DecodeFileText(bytes);
}

namespace {

// Writes into the file itself, emptied first: for what is no regular file (a pipe, a
// printer device), and for a file in a folder that takes no new file. A file that could not
// be written whole is removed, so that a cut-off printer file never reaches a printer;
// through a link, the file it points to is the one removed.
void WriteInPlace(const std::u16string& path, const std::string& native, const std::string& bytes) {
  FileDescriptor file(open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, static_cast<unsigned long>(errno)));
  }
  bool written = WriteAll(file.Get(), bytes);
  struct stat opened {};
  const bool regular = fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode);
  written = file.Close() && written;
  if (!written) {
    if (regular) {
      std::unique_ptr<char, decltype(&std::free)> target(realpath(native.c_str(), nullptr),
                                                         &std::free);
      unlink(target ? target.get() : native.c_str());
    }
    throw EWriteError(u"Stream write error");
  }
}

bool IsFull(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// What is refused before the bytes are made: a path against the path rules, and a
// read-only file, refused even for the superuser, as a read-only file is on Windows.
void CheckWritablePath(const std::u16string& path) {
  CheckPathForFileAccess(path);
  struct stat info {};
  if (stat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, EACCES));
  }
}

void WriteBytes(const std::u16string& path, const std::string& bytes) {
  const std::string native = Utf16ToUtf8(path);
  struct stat info {};
  // A regular file, or none yet, is replaced whole in one step: a print server watching
  // the folder never sees a half-written file, and a failed write leaves the old one.
  const std::filesystem::path target = FollowSymbolicLinks(native);
  std::optional<mode_t> keepMode;
  if (stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      WriteInPlace(path, native, bytes);
      return;
    }
    keepMode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    WriteInPlace(path, native, bytes);  // fails as the system tells
    return;
  }
  const std::optional<ReplaceFailure> failure = ReplaceFileWhole(target, bytes, keepMode);
  if (!failure) {
    return;
  }
  const auto error = static_cast<unsigned long>(failure->error);
  if (failure->step == ReplaceFailure::kWrite || IsFull(failure->error)) {
    throw EWriteError(u"Stream write error");
  }
  if (failure->step == ReplaceFailure::kCreate &&
      (failure->error == EACCES || failure->error == EPERM || failure->error == EROFS)) {
    // The folder takes no new file; the file itself may still be written.
    WriteInPlace(path, native, bytes);
    return;
  }
  throw EInOutError(FileErrorMessage(u"Cannot create", path, error));
}

}  // namespace

void WriteAllUtf8(const std::u16string& path, const std::string& bytes) {
  CheckWritablePath(path);
  WriteBytes(path, bytes);
}

}  // namespace tandrel
