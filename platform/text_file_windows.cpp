#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel {

std::string ReadFileBytes(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  // Others may read the file meanwhile, but not write it.
  const UniqueFileHandle file(CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
  }
  // A file over the limit fails before it is read; a device without end, once it has given
  // more than the limit.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileType(file.get()) == FILE_TYPE_DISK && GetFileSizeEx(file.get(), &size)) {
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes) {
      ThrowFileTooLarge(path);
    }
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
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

}  // namespace tandrel
