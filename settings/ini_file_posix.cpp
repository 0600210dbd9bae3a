// The settings file on Linux: read whole for every read, and replaced whole for every
// write by a new file renamed over it, so that a crash or a full disk never leaves a
// half-written file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file_replacement.h"
#include "platform/posix_file.h"
#include "platform/unicode.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"

namespace tandrel {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string bytes;
  if (!ReadToEnd(file.get(), bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// The write bits are checked by hand: the super-user could write anyway, but a file or
// folder that nobody may write is not to be changed.
bool IsWritableFolder(const fs::path& folder) {
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         (status.st_mode & kAnyWrite) != 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool WriteSettings(const std::string& path, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) {
  const fs::path target = FollowSymbolicLinks(fs::path(path));
  fs::path folder = target.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  if (!IsWritableFolder(folder)) {
    return false;
  }

  IniDocument document;
  struct stat status {};
  if (::stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) || (status.st_mode & kAnyWrite) == 0 ||
        ::access(target.c_str(), W_OK) != 0) {
      return false;
    }
    const std::optional<std::string> bytes = ReadWholeFile(target.string());
    if (!bytes) {
      return false;
    }
    document = IniDocument(*bytes);
  } else if (errno != ENOENT) {
    return false;
  }

  document.Write(section, key, value);
  try {
    FileReplacement file(Utf8ToUtf16(target.string()));
    file.Write(document.Bytes());
    file.Commit();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// A file that is missing or cannot be read reads as an empty one.
IniDocument ReadDocument(const std::u16string& fileName) {
  const std::optional<std::string> bytes = ReadWholeFile(Utf16ToUtf8(fileName));
  return bytes ? IniDocument(*bytes) : IniDocument();
}

}  // namespace

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue) const {
  return ReadDocument(fileName_).Read(section, key, defaultValue);
}

std::u16string IniFileSnapshot::ReadString(const std::u16string& section, const std::u16string& key,
                                           const std::u16string& defaultValue) const {
  if (!document_) {
    document_ = ReadDocument(file_.FileName());
  }
  return document_->Read(section, key, defaultValue);
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  if (!WriteSettings(Utf16ToUtf8(fileName_), section, key, value)) {
    throw EIniFileException(u"Unable to write to " + fileName_);
  }
}

// Every write is on disk when it returns: there is nothing to flush.
void TIniFile::UpdateFile() {}

}  // namespace tandrel
