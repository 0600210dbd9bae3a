/*
 * Gathers the folder's writability and the environment for the four-argument SettingsFileLocation,
 * and creates the chosen file's folder on request.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/file_paths.h"
#include "platform/unicode.h"
#include "settings/settings_location.h"

namespace tandrel {

namespace {

std::u16string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? Utf8ToUtf16(value) : std::u16string();
}

}  // namespace

std::u16string SettingsFileLocation(const std::u16string& besideProgram) {
  const std::string folder = Utf16ToUtf8(ExtractFilePath(besideProgram));
  const bool writable = !folder.empty() && access(folder.c_str(), W_OK) == 0;
  return SettingsFileLocation(besideProgram, writable, Environment("XDG_CONFIG_HOME"),
                              Environment("HOME"));
}

void CreateSettingsFolder(const std::u16string& settingsFile) {
  std::error_code ignored;
  // The error_code overload reports file system failures through ignored instead of throwing; an
  // existing folder is no error.
  std::filesystem::create_directories(Utf16ToUtf8(ExtractFilePath(settingsFile)), ignored);
}

}  // namespace tandrel
