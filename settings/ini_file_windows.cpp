// The settings file on Windows: every operation goes at once to the private-profile
// functions.
#include <windows.h>

#include <array>
#include <string>

#include "platform/exceptions.h"
#include "platform/windows_file_handle.h"
#include "platform/windows_text.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace tandrel {

namespace {

// Room for a value of 2047 characters and the terminating null.
constexpr DWORD kValueBufferSize = 2048;

// The profile functions write a file in the ANSI code page unless it starts with the
// UTF-16 mark, and the code page cannot hold every letter of a path. So a settings file
// that does not exist yet is created holding just the mark; an existing file is never
// touched and keeps its encoding. When the file cannot be created, the profile function
// meets the same obstacle and reports it.
void CreateUtf16FileIfMissing(const std::wstring& path) {
  bool written = false;
  {
    const UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      return;
    }
    static constexpr char kMark[] = {'\xFF', '\xFE'};
    DWORD count = 0;
    written = WriteFile(file.get(), kMark, sizeof kMark, &count, nullptr) && count == sizeof kMark;
  }
  // An empty file would be written in the ANSI code page after all.
  if (!written) {
    DeleteFileW(path.c_str());
  }
}

// Windows refuses to write a read-only file; say so before the profile function runs, so
// that the same holds where the file system would let an administrator through.
bool IsReadOnlyFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue) const {
  std::array<wchar_t, kValueBufferSize> buffer{};
  const DWORD length = GetPrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(),
                                                ToWide(defaultValue).c_str(), buffer.data(),
                                                kValueBufferSize, ToWide(fileName_).c_str());
  return std::u16string(buffer.begin(), buffer.begin() + length);
}

// Each read goes to the profile functions, whose reading of the file is Windows' own.
std::u16string IniFileSnapshot::ReadString(const std::u16string& section, const std::u16string& key,
                                           const std::u16string& defaultValue) const {
  return file_.ReadString(section, key, defaultValue);
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  const std::wstring path = ToWide(fileName_);
  CreateUtf16FileIfMissing(path);
  if (IsReadOnlyFile(path) ||
      !WritePrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(),
                                  ToWide(ValueUpToLineBreak(value)).c_str(), path.c_str())) {
    throw EIniFileException(u"Unable to write to " + fileName_);
  }
}

void TIniFile::UpdateFile() {
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, ToWide(fileName_).c_str());
}

}  // namespace tandrel
