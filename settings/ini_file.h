// The settings file: an INI file read and written one value at a time.
#pragma once

#include <string>

#include "settings/settings_source.h"

namespace tandrel {

// Holds nothing but the settings file's full path: every read asks the file, every write
// changes it at once. Creating the object touches no file.
class TIniFile : public SettingsSource {
 public:
  explicit TIniFile(std::u16string fileName);

  const std::u16string& FileName() const noexcept { return fileName_; }

  // The key's value in the section, cut to 2047 characters; the default when the file, the
  // section or the key is missing or the file cannot be read. Never fails.
  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const override;

  std::u16string Origin() const override { return fileName_; }

  // Stores the value, creating the file, the section and the key as needed. A value is
  // stored up to its first line break, so that no value adds lines to the file.
  // Fails with EIniFileException "Unable to write to <full path>".
  void WriteString(const std::u16string& section, const std::u16string& key,
                   const std::u16string& value);

  // Flushes what the platform caches of the file; a failure is not reported.
  void UpdateFile();

 private:
  std::u16string fileName_;
};

// The settings file of a program: its executable's full path with the extension of the last
// component replaced by ".ini".
std::u16string SettingsFilePath(const std::u16string& executablePath);

}  // namespace tandrel
