#include "settings/settings_location.h"

namespace tandrel {

std::u16string SettingsFileLocation(const std::u16string& besideProgram) {
  return besideProgram;
}

void CreateSettingsFolder(const std::u16string&) {
  // Beside the program: the folder exists.
}

}  // namespace tandrel
