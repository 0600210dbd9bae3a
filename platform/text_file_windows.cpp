#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel {

namespace {

constexpr DWORD kChunk = 1u << 20;

// The path of the file the handle has open, links followed; empty when it cannot be had.
std::wstring FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return {};
}

}  // namespace

FileText ReadAllTextWithEncoding(const std::u16string& path) {
  CheckPathForFileAccess(path);
  if (!FileExists(path)) {
    throw EFileNotFoundException(u"The specified file was not found");
  }
  // Others may read the file meanwhile, but not write it.
  FileHandle file(CreateFileW(WideChars(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
      throw EInOutError(FileErrorMessage(u"Cannot open", path, GetLastError()));
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, got);
  }
  return DecodeFileText(bytes);
}

void WriteAllText(const std::u16string& path, const std::u16string& text) {
  CheckPathForFileAccess(path);
  // Windows refuses to replace a read-only file; say so before opening, so that the same
  // holds where the file system would let an administrator through.
  const DWORD attributes = GetFileAttributesW(WideChars(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, ERROR_ACCESS_DENIED));
  }
  // Converted before the file is opened, so that running out of memory here leaves an
  // existing printer file as it was.
  const std::string bytes = Utf16ToUtf8(text);
  // No sharing: no other program can open the file until it is closed.
  FileHandle file(CreateFileW(WideChars(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, GetLastError()));
  }
  std::size_t done = 0;
  bool written = true;
  while (done < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
    DWORD put = 0;
    if (!WriteFile(file.Get(), bytes.data() + done, piece, &put, nullptr) || put == 0) {
      written = false;
      break;
    }
    done += put;
  }
  // A cut-off printer file must never reach a printer. Through a link, the file it points
  // to is the one removed: its final path is taken while the file is still open.
  const std::wstring finalPath = written ? std::wstring() : FinalPath(file.Get());
  written = file.Close() && written;
  if (!written) {
    DeleteFileW(finalPath.empty() ? WideChars(path) : finalPath.c_str());
    throw EWriteError(u"Stream write error");
  }
}

}  // namespace tandrel
