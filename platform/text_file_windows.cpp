#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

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

DecodedText ReadTextFile(const std::u16string& path) {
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
  // A file over the limit fails before it is read; a device without end, once it has given
  // more than the limit.
  std::string bytes;
  LARGE_INTEGER size{};
  if (GetFileType(file.Get()) == FILE_TYPE_DISK && GetFileSizeEx(file.Get(), &size)) {
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxFileBytes) {
      ThrowFileTooLarge(path);
    }
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  while (bytes.size() <= kMaxFileBytes) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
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
  return DecodeFileText(bytes);
}

namespace {

// The printer file's whole text written into the open file.
bool WriteBytes(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kChunk));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + done, piece, &put, nullptr) || put == 0) {
      return false;
    }
    done += put;
  }
  return true;
}

// Writes into the file itself, emptied first: for what is no file on a disk (a device or a
// pipe that passed the path rules), and for a file in a folder that takes no new file. No sharing:
// no other program can open the file until it is closed. A file that could not be written whole is
// removed, so that a cut-off printer file never reaches a printer; through a link, the file it
// points to is the one removed: its final path is taken while the file is still open.
void WriteInPlace(const std::u16string& path, const std::string& bytes) {
  FileHandle file(CreateFileW(WideChars(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, GetLastError()));
  }
  bool written = WriteBytes(file.Get(), bytes);
  const bool onDisk = GetFileType(file.Get()) == FILE_TYPE_DISK;
  const std::wstring finalPath = written || !onDisk ? std::wstring() : FinalPath(file.Get());
  written = file.Close() && written;
  if (!written) {
    if (onDisk) {
      DeleteFileW(finalPath.empty() ? WideChars(path) : finalPath.c_str());
    }
    throw EWriteError(u"Stream write error");
  }
}

bool IsFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Marks the open file for removal when it is closed, or takes the mark away; the system
// removes a marked file even when the process is ended while writing it.
bool MarkForRemoval(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         FALSE;
}

// A name beside the target for its new file, under no extension that a program watching
// the folder for printer files would take.
std::wstring TemporaryName(const std::wstring& target) {
  static unsigned counter = 0;
  const std::size_t slash = target.find_last_of(L"\\/");
  const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + L"." + target.substr(nameStart) + L".tmp-" +
         std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
}

// A new file beside the target under a name that no other file has; INVALID_HANDLE_VALUE
// with the system's error otherwise.
HANDLE CreateTemporaryFile(const std::wstring& target, std::wstring& temporary, DWORD& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(target);
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

// Gives the new file what the old one had beyond its bytes: its attributes (hidden, system,
// archive and the like) and its access rights, those inherited from the folder again from
// the folder. What cannot be copied is left as the new file has it.
void TakeOverAttributesAndSecurity(const std::wstring& old, HANDLE file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(old.c_str(), GetFileExInfoStandard, &data)) {
    FILE_BASIC_INFO basic{};  // times of zero stay as they are
    basic.FileAttributes = data.dwFileAttributes &
                           ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
    if (basic.FileAttributes == 0) {
      basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                           (control & SE_DACL_PROTECTED) != 0;
  SetSecurityInfo(file, SE_FILE_OBJECT,
                  DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION),
                  nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
}

// Gives the open file the target's name, replacing the target in one rename. Done through
// the handle that wrote it, right after the removal mark is taken away, so that the file is
// nameless to the folder's watchers until complete and the moment in which an ended writer
// could leave it behind is as short as two calls.
bool RenameOverTarget(HANDLE file, const std::wstring& target) {
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(target.begin(), target.end(), rename->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) != FALSE;
}

// Writes the bytes to a new file in the target's folder and renames it over the target in
// one step (a single rename that replaces an existing file; ReplaceFileW is not used, since
// it takes the old file away before the new one arrives where the file system cannot do
// both at once). The path holds the old file or the whole new one at every moment. The new
// file is marked for removal while it is written, so that the system removes it if the
// writer ends early. False when the folder takes no new file.
bool ReplaceWhole(const std::u16string& path, const std::wstring& target, bool exists,
                  const std::string& bytes) {
  std::wstring temporary;
  DWORD error = ERROR_SUCCESS;
  FileHandle file(CreateTemporaryFile(target, temporary, error));
  if (error == ERROR_ACCESS_DENIED) {
    return false;
  }
  if (IsFull(error)) {
    throw EWriteError(u"Stream write error");
  }
  if (!file.IsOpen()) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, error));
  }
  const bool marked = MarkForRemoval(file.Get(), true);
  bool written = WriteBytes(file.Get(), bytes);
  if (written && exists) {
    TakeOverAttributesAndSecurity(target, file.Get());
  }
  written =
      written && FlushFileBuffers(file.Get()) && (!marked || MarkForRemoval(file.Get(), false));
  if (!written) {
    file.Close();
    DeleteFileW(temporary.c_str());
    throw EWriteError(u"Stream write error");
  }
  if (!RenameOverTarget(file.Get(), target)) {
    const DWORD renameError = GetLastError();
    file.Close();
    DeleteFileW(temporary.c_str());
    throw EInOutError(FileErrorMessage(u"Cannot create", path, renameError));
  }
  // The rename reaches the disk before the run reports success.
  FlushFileBuffers(file.Get());
  return true;
}

// What is refused before the bytes are made: a path against the path rules, and a
// read-only file. Windows refuses to replace a read-only file; say so before opening, so
// that the same holds where the file system would let an administrator through. Gives the
// path's attributes.
DWORD CheckWritablePath(const std::u16string& path) {
  CheckPathForFileAccess(path);
  const DWORD attributes = GetFileAttributesW(WideChars(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw EInOutError(FileErrorMessage(u"Cannot create", path, ERROR_ACCESS_DENIED));
  }
  return attributes;
}

void WriteBytes(const std::u16string& path, DWORD attributes, const std::string& bytes) {
  // A file on a disk, or none yet, is replaced whole in one step: a print server watching
  // the folder never sees a half-written file, and a failed write leaves the old one.
  const std::u16string full = ExpandFileName(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    WriteInPlace(path, bytes);  // refused as the system refuses it
    return;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
        !ReplaceWhole(path, ToWide(full), false, bytes)) {
      WriteInPlace(path, bytes);
    }
    return;
  }
  // Opened as the write opens it, so that what the system refuses (another program has the
  // file open, access is denied) is refused with the same reason. Its final path, links
  // followed, names the file to replace.
  std::wstring target;
  {
    FileHandle file(CreateFileW(WideChars(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
      throw EInOutError(FileErrorMessage(u"Cannot create", path, GetLastError()));
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
      file.Close();
      WriteInPlace(path, bytes);
      return;
    }
    target = FinalPath(file.Get());
  }
  if (target.empty()) {
    target = ToWide(full);
  }
  if (!ReplaceWhole(path, target, true, bytes)) {
    WriteInPlace(path, bytes);
  }
}

}  // namespace

void WriteAllUtf8(const std::u16string& path, const std::string& bytes) {
  WriteBytes(path, CheckWritablePath(path), bytes);
}

}  // namespace tandrel
