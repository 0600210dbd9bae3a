/*
 * Answers path questions on Linux by converting UTF-16 paths to UTF-8 for the system and
 * converting the results back. The existence checks share one stat call, and the check before file
 * access makes the path absolute so that its parent folder can be tested. Queries report failure
 * through empty or false results; only that check throws by design.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/unicode.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPathBytes = 4096;

// stat follows links, so a link to a folder counts as a folder. A failed stat for whatever reason
// sets exists to false.
bool IsDirectory(const std::u16string& path, bool& exists) {
  struct stat info {};
  exists = stat(Utf16ToUtf8(path).c_str(), &info) == 0;
  return exists && S_ISDIR(info.st_mode);
}

}  // namespace

std::u16string ParamStr0() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return {};
    }
    // readlink cuts a long path without an error, so a completely filled buffer may hold only part
    // of it and is doubled.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return Utf8ToUtf16(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string ExpandFileName(const std::u16string& path) {
  std::error_code ignored;
  fs::path absolute = fs::current_path(ignored);
  if (!path.empty()) {
    // An absolute path replaces the current folder here; a relative one is appended, so "x/../y"
    // in "/home" becomes "/home/y".
    absolute /= fs::path(Utf16ToUtf8(path));
  }
  return Utf8ToUtf16(absolute.lexically_normal().string());
}

void CheckPathForFileAccess(const std::u16string& path) {
  if (Utf16ToUtf8(path).size() >= kMaxPathBytes) {
    throw EPathTooLongException(u"The specified path is too long");
  }
  // Stays true for an empty path too, which is therefore refused below.
  bool blank = true;
  for (const char16_t c : path) {
    if (c < 32) {
      throw EArgumentException(u"Invalid characters in path");
    }
    blank = blank && c == u' ';
  }
  if (blank) {
    throw EArgumentException(u"Invalid characters in path");
  }
  const fs::path full(Utf16ToUtf8(ExpandFileName(path)));
  if (!DirectoryExists(Utf8ToUtf16(full.parent_path().string()))) {
    throw EDirectoryNotFoundException(u"The specified path was not found");
  }
}

bool FileExists(const std::u16string& path) {
  bool exists = false;
  // IsDirectory has to run first, because it sets exists.
  return !IsDirectory(path, exists) && exists;
}

bool DirectoryExists(const std::u16string& path) {
  bool exists = false;
  return IsDirectory(path, exists);
}

std::vector<std::u16string> RegularFileNames(const std::u16string& folder) {
  std::vector<std::u16string> names;
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(Utf16ToUtf8(folder)),
                                 error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code typeError;
    if (entries->is_regular_file(typeError)) {
      names.push_back(Utf8ToUtf16(entries->path().filename().string()));
    }
  }
  return names;
}

}  // namespace tandrel
