/*
 * Maps a whole disk file read-only through a mapping object; both handles close when the
 * constructor ends, which leaves only the view for Unmap to release.
 */
#include <windows.h>

#include <cstdint>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/mapped_file.h"
#include "platform/text_file_internal.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel {

namespace {

// CreateFileMappingW's "none" is a null handle.
using UniqueMappingHandle = UniqueResource<HANDLE, CloseFileHandle>;

}  // namespace

MappedFile::MappedFile(const std::u16string& path) {
  const UniqueFileHandle file = OpenFileForReading(path);
  LARGE_INTEGER size{};
  // Pipes and consoles are turned away here; either test failing reports the same fixed code, not
  // GetLastError's.
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, ERROR_INVALID_FUNCTION));
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes) {
    ThrowFileTooLarge(path);
  }
  // CreateFileMappingW fails on an empty file when the maximum size is passed as zero.
  if (size.QuadPart == 0) {
    return;
  }
  const UniqueMappingHandle mapping(
      CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  // Offset and length zero map the whole file; a null mapping skips this call, so one test below
  // covers both failures.
  const void* const view = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (view == nullptr) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
  }
  // The view keeps the file mapped once both handles are closed.
  data_ = static_cast<const char*>(view);
  size_ = static_cast<std::size_t>(size.QuadPart);
}

void MappedFile::Unmap() noexcept {
  if (data_ != nullptr) {
    UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
  }
}

}  // namespace tandrel
