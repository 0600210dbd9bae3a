// The steps of a file replacement on Windows: the new file is marked for removal while it
// is written, so that the system removes it should the writer end early, and it is renamed
// over the target through the handle that wrote it.
#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_paths.h"
#include "platform/file_replacement_internal.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"

namespace tandrel::file_replacement_detail {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kChunk = 1u << 20;

HANDLE Handle(std::intptr_t file) {
  return reinterpret_cast<HANDLE>(file);
}

std::intptr_t Held(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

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

// Marks the open file for removal when it is closed, or takes the mark away; the system
// removes a marked file even when the process is ended while writing it.
bool MarkForRemoval(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         FALSE;
}

// Takes the removal mark away; true also where the file system could not mark the file.
bool Unmark(HANDLE file) {
  if (MarkForRemoval(file, false)) {
    return true;
  }
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) &&
         !info.DeletePending;
}

// Gives the open file the target's name, replacing the target in one rename (ReplaceFileW is
// not used, since it takes the old file away before the new one arrives where the file
// system cannot do both at once).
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

SystemError Open(const std::u16string& path, DWORD disposition, OsFile& file) {
  // No sharing: no other program can open the file until it is closed.
  file.reset(Held(CreateFileW(WideChars(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr)));
  return file ? 0 : GetLastError();
}

SystemError SeekToStart(HANDLE file) {
  return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

}  // namespace

bool CloseOsFile(std::intptr_t file) noexcept {
  return CloseFileHandle(Handle(file));
}

SystemError InspectTarget(const std::u16string& path, Target& target) {
  const fs::path full(ToWide(ExpandFileName(path)));
  const DWORD attributes = GetFileAttributesW(WideChars(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    target = {missing ? TargetKind::kMissing : TargetKind::kOther, full};
    return 0;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    target = {TargetKind::kOther, full};  // refused as the system refuses it
    return 0;
  }
  // Windows refuses to replace a read-only file; said before anything is opened, so that
  // the same holds where the file system would let an administrator through.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  // Opened as the write opens it, so that what the system refuses (another program has the
  // file open, access is denied) is refused with the same reason. Its final path, links
  // followed, names the file to replace.
  OsFile file;
  if (const SystemError error = Open(path, OPEN_EXISTING, file)) {
    return error;
  }
  if (GetFileType(Handle(file.get())) != FILE_TYPE_DISK) {
    target = {TargetKind::kOther, full};
    return 0;
  }
  const std::wstring finalPath = FinalPath(Handle(file.get()));
  target = {TargetKind::kFile, finalPath.empty() ? full : fs::path(finalPath)};
  return 0;
}

unsigned long CurrentProcessId() noexcept {
  return GetCurrentProcessId();
}

bool ProcessRunning(unsigned long id) noexcept {
  const HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (opened == nullptr) {
    // A process that exists but may not be looked at is running.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const UniqueFileHandle process(opened);
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void RemoveFileNamed(const std::filesystem::path& name) noexcept {
  // A file another writer has open without sharing stays.
  DeleteFileW(name.c_str());
}

// Windows makes no file without a name: the new file has one, and is marked for removal.
SystemError CreateUnnamedFile(const fs::path&, OsFile&) {
  return ERROR_NOT_SUPPORTED;
}

SystemError CreateNamedFile(const fs::path& name, OsFile& file) {
  file.reset(Held(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file) {
    return GetLastError();
  }
  MarkForRemoval(Handle(file.get()), true);
  return 0;
}

bool IsUnsupported(SystemError error) noexcept {
  return error == ERROR_NOT_SUPPORTED;
}

bool IsFolderRefusal(SystemError error) noexcept {
  return error == ERROR_ACCESS_DENIED;
}

bool IsAlreadyTaken(SystemError error) noexcept {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

bool IsDiskFull(SystemError error) noexcept {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

SystemError OpenInPlace(const std::u16string& path, OsFile& file) {
  return Open(path, OPEN_ALWAYS, file);
}

SystemError OpenDirect(const std::u16string& path, OsFile& file) {
  return Open(path, CREATE_ALWAYS, file);
}

SystemError WriteBytes(std::intptr_t file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
    DWORD put = 0;
    if (!WriteFile(Handle(file), bytes.data(), piece, &put, nullptr)) {
      return GetLastError();
    }
    if (put == 0) {
      return ERROR_DISK_FULL;
    }
    bytes.remove_prefix(put);
  }
  return 0;
}

SystemError ReadFromStart(std::intptr_t file, std::string& bytes) {
  bytes.clear();
  if (const SystemError error = SeekToStart(Handle(file))) {
    return error;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(Handle(file), buffer, sizeof buffer, &got, nullptr)) {
      return GetLastError();
    }
    if (got == 0) {
      return 0;
    }
    bytes.append(buffer, got);
  }
}

SystemError Rewrite(std::intptr_t file, std::string_view bytes) {
  if (const SystemError error = SeekToStart(Handle(file))) {
    return error;
  }
  if (const SystemError error = WriteBytes(file, bytes)) {
    return error;
  }
  return SetEndOfFile(Handle(file)) ? 0 : GetLastError();
}

// The attributes (hidden, system, archive and the like) and the access rights, those
// inherited from the folder again from the folder. What cannot be copied is left as the new
// file has it; the owner stays the writer, as only a privileged process may give a file away.
SystemError CarryOverMetadata(const fs::path& old, std::intptr_t file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(old.c_str(), GetFileExInfoStandard, &data)) {
    return 0;  // a new file
  }
  FILE_BASIC_INFO basic{};  // times of zero stay as they are
  basic.FileAttributes = data.dwFileAttributes &
                         ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  if (basic.FileAttributes == 0) {
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  }
  SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic);
  PACL dacl = nullptr;
  LocalMemory<PSECURITY_DESCRIPTOR> descriptor;
  if (GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS) {
    return 0;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool isProtected = GetSecurityDescriptorControl(descriptor.get(), &control, &revision) &&
                           (control & SE_DACL_PROTECTED) != 0;
  SetSecurityInfo(Handle(file), SE_FILE_OBJECT,
                  DACL_SECURITY_INFORMATION | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION),
                  nullptr, nullptr, dacl, nullptr);
  return 0;
}

SystemError FlushFile(std::intptr_t file) {
  return FlushFileBuffers(Handle(file)) ? 0 : GetLastError();
}

// Windows has no flush of a whole volume for an ordinary process: each file is flushed.
std::vector<SystemError> FlushTogether(const std::vector<std::intptr_t>& files,
                                       const std::vector<fs::path>&) {
  std::vector<SystemError> outcomes;
  outcomes.reserve(files.size());
  for (const std::intptr_t file : files) {
    outcomes.push_back(FlushFile(file));
  }
  return outcomes;
}

// Done through the handle that wrote the file, right after its removal mark is taken away,
// so that the moment in which an ended writer could leave it behind is as short as two calls.
SystemError MoveOverTarget(OsFile& file, fs::path& name, const fs::path& target, bool) {
  if (!Unmark(Handle(file.get())) || !RenameOverTarget(Handle(file.get()), target.native())) {
    return GetLastError();
  }
  name.clear();
  return 0;
}

void RemoveTemporaryFile(OsFile& file, const fs::path& name) noexcept {
  file.reset();  // a marked file is removed here
  if (!name.empty()) {
    DeleteFileW(name.c_str());
  }
}

void SyncFolder(const fs::path&) noexcept {}

// The rename reaches the disk with the file's own flush.
void SyncMovedFile(std::intptr_t file) noexcept {
  FlushFileBuffers(Handle(file));
}

}  // namespace tandrel::file_replacement_detail
