/*
 * Answers path questions on Windows through the wide-character system calls. Existence checks read
 * a path's attributes, and the check before file access runs its text rules first, then expands
 * the path and looks for the folder that would hold the file. The two calls that return a path
 * retry with a larger buffer until it fits, each by its own rule for reporting a short one.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/unique_resource.h"
#include "platform/windows_text.h"

namespace tandrel {

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr std::u16string_view kExtendedPrefix = u"\\\\?\\";

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A ":" is allowed only right after a drive letter at the start of the path, or at the start
// of what follows the extended-length prefix.
bool HasMisplacedColon(const std::u16string& path) {
  // In "C:\a:b" the colon at 1 passes and the one at 4 does not. After the four-character prefix
  // the drive letter is at 4, so its colon may stand at 5.
  std::size_t start = path.starts_with(kExtendedPrefix) ? kExtendedPrefix.size() : 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u':' && !(i == start + 1 && IsDriveLetter(path[start]))) {
      return true;
    }
  }
  return false;
}

// The folder part of a full path, without its last backslash unless that is the root's.
std::u16string FolderOf(const std::u16string& full) {
  const std::size_t last = full.find_last_of(u"\\/");
  if (last == std::u16string::npos) {
    return {};
  }
  std::u16string folder = full.substr(0, last);
  // For "C:\a.txt" the cut leaves "C:", which would mean the current folder of that drive; the
  // backslash makes it the root.
  if (folder.empty() || folder.back() == u':') {
    folder += u'\\';
  }
  return folder;
}

DWORD Attributes(const std::u16string& path) {
  return GetFileAttributesW(WideChars(path));
}

}  // namespace

std::u16string ParamStr0() {
  // Room grows until the whole path fits, so executables deeper than 260 characters work.
  std::vector<wchar_t> buffer(kMaxPath + 1);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    // A path that was cut gives back the buffer's size, not the length needed, so the buffer can
    // only be doubled and tried again.
    if (length < buffer.size() - 1 || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string ExpandFileName(const std::u16string& path) {
  if (path.empty()) {
    return {};
  }
  std::vector<wchar_t> buffer(kMaxPath + 1);
  for (;;) {
    const DWORD length = GetFullPathNameW(WideChars(path), static_cast<DWORD>(buffer.size()),
                                          buffer.data(), nullptr);
    if (length == 0) {
      // When the system cannot expand the path, the caller gets it back unchanged.
      return path;
    }
    if (length < buffer.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    // Unlike the module name call, this one returns the size needed, including the closing null,
    // when the buffer is too small.
    buffer.resize(length + 1);
  }
}

void CheckPathForFileAccess(const std::u16string& path) {
  // The limit counts the closing null, so 259 characters is the longest path accepted without the
  // prefix.
  if (path.size() >= kMaxPath && !path.starts_with(kExtendedPrefix)) {
    throw EPathTooLongException(u"The specified path is too long");
  }
  if (HasMisplacedColon(path)) {
    throw ENotSupportedException(u"The path format is not supported");
  }
  // An empty path leaves this true and is refused here, before it could reach ExpandFileName.
  bool blank = true;
  for (const char16_t c : path) {
    blank = blank && c <= 32;
  }
  if (blank) {
    throw EArgumentException(u"Invalid characters in path");
  }
  for (const char16_t c : path) {
    if (c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|') {
      throw EArgumentException(u"Invalid characters in path");
    }
  }
  if (!DirectoryExists(FolderOf(ExpandFileName(path)))) {
    throw EDirectoryNotFoundException(u"The specified path was not found");
  }
}

bool FileExists(const std::u16string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::u16string& path) {
  const DWORD attributes = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::u16string> RegularFileNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  // The "*" is appended directly, so a folder that is given must end with its separator.
  const std::u16string pattern = (folder.empty() ? u".\\" : folder) + u"*";
  const UniqueResource<HANDLE, FindClose, -1> search(FindFirstFileExW(
      WideChars(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  if (!search) {
    return names;
  }
  // FindFirstFileExW has already filled in the first entry, so it is handled before the next is
  // fetched. The entries "." and ".." drop out as directories.
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      names.emplace_back(reinterpret_cast<const char16_t*>(found.cFileName));
    }
  } while (FindNextFileW(search.get(), &found));
  return names;
}

}  // namespace tandrel
