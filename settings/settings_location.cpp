/*
 * Chooses where the settings file lives and makes its folder, with one pair of functions per
 * platform. Outside Windows, the one-argument overload gathers the folder's writability and two
 * environment values and passes them to the four-argument overload, which decides from its
 * arguments alone. Making the folder is a separate call, due before the first write.
 */
#include "settings/settings_location.h"

#include "platform/file_paths.h"

#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/unicode.h"
#endif

namespace tandrel {

#ifdef _WIN32

std::u16string SettingsFileLocation(const std::u16string& besideProgram) {
  return besideProgram;
}

void CreateSettingsFolder(const std::u16string&) {
  // Beside the program: the folder exists.
}

#else

namespace {

std::u16string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? Utf8ToUtf16(value) : std::u16string();
}

}  // namespace

std::u16string SettingsFileLocation(const std::u16string& besideProgram) {
  const std::string folder = Utf16ToUtf8(ExtractFilePath(besideProgram));
  // An empty folder counts as not writable, which sends the file to the configuration folder.
  const bool writable = !folder.empty() && access(folder.c_str(), W_OK) == 0;
  return SettingsFileLocation(besideProgram, writable, Environment("XDG_CONFIG_HOME"),
                              Environment("HOME"));
}

void CreateSettingsFolder(const std::u16string& settingsFile) {
  std::error_code ignored;
  std::filesystem::create_directories(Utf16ToUtf8(ExtractFilePath(settingsFile)), ignored);
}

#endif

std::u16string SettingsFileLocation(const std::u16string& besideProgram, bool folderWritable,
                                    const std::u16string& xdgConfigHome,
                                    const std::u16string& home) {
  if (folderWritable) {
    return besideProgram;
  }
  const std::u16string configHome =
      !xdgConfigHome.empty() && xdgConfigHome.front() == u'/' ? xdgConfigHome : home + u"/.config";
  const std::u16string folder = ExtractFilePath(besideProgram);
  // The folder's length is the file name's offset: with /usr/bin/ (9 characters), /usr/bin/x.ini
  // gives x.ini.
  return configHome + u"/tandrel/" + besideProgram.substr(folder.size());
}

}  // namespace tandrel
