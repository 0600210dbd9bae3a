#include "settings/ini_file.h"

#include <utility>

#include "platform/file_paths.h"

namespace tandrel {

TIniFile::TIniFile(std::u16string fileName) : fileName_(std::move(fileName)) {}

IniFileSnapshot::IniFileSnapshot(std::u16string fileName) : file_(std::move(fileName)) {}

std::u16string SettingsFilePath(const std::u16string& executablePath) {
  // For example, /opt/app/tool.exe gives /opt/app/tool.ini.
  return ChangeFileExt(executablePath, u".ini");
}

}  // namespace tandrel
