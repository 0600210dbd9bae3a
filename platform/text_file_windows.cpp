/*
 * Reads whole files into byte strings through Win32 handles, in two ways. The general reader
 * applies the path rules and an existence check first, then accepts whatever opens, a device or
 * pipe included; the strict one opens the entry itself and refuses all but a plain disk file
 * before reading. Both hold the result to kMaxFileBytes and leave decoding to their callers. The
 * handle's owner closes it on every way out, exceptions included.
 */
#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/folder_watch.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel {

UniqueFileHandle OpenFileForReading(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  // Others may read the file meanwhile, but not write it.
  UniqueFileHandle file(CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // GetLastError is read as an argument, before FileErrorMessage makes calls of its own that could
  // replace the code.
  if (!file) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
  }
  return file;
}

std::string ReadFileBytes(const std::u16string& path) {
  const UniqueFileHandle file = OpenFileForReading(path);
  // A file over the limit fails before it is read; a device without end, once it has given
  // more than the limit.
  std::string bytes;
  LARGE_INTEGER size{};
  // Only a disk file has a size to ask for. It serves as an early refusal and a reservation; the
  // loop below still decides where the data ends.
  if (GetFileType(file.get()) == FILE_TYPE_DISK && GetFileSizeEx(file.get(), &size)) {
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes) {
      ThrowFileTooLarge(path);
    }
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  // With <=, a file of exactly 1 GiB gets one more read, which finds its end; a single byte more
  // stops the loop and is refused below.
  while (bytes.size() <= kMaxFileBytes) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, got);
  }
  if (bytes.size() > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  return bytes;
}

std::string ReadRegularFileBytes(const std::u16string& path) {
  // The reparse point itself, never what it leads to.
  const UniqueFileHandle file(CreateFileW(WideChars(LiteralPath(path)), GENERIC_READ,
                                          FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The order matters: info is filled only for a disk handle, and its attributes are tested only
  // after that call succeeded. A failed query counts as not regular.
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    throw ENotRegularFile(kNotRegularFile);
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // The size is at most 1 GiB here, so the remainder fits a DWORD. A read may give less than
  // asked, hence the loop.
  while (got < bytes.size()) {
    DWORD piece = 0;
    if (!ReadFile(file.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &piece,
                  nullptr)) {
      throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
    }
    if (piece == 0) {
      break;
    }
    got += piece;
  }
  // If the file ended before its reported size, this cuts off the zero bytes that were never
  // filled.
  bytes.resize(got);
  return bytes;
}

}  // namespace tandrel
