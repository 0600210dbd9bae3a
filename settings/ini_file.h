// The settings file: an INI file read and written one value at a time.
#pragma once

#include <optional>
#include <string>

#include "settings/ini_text.h"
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

// The settings file as it stands at the first read: on Linux read whole then, once, and every
// read answered from what was read, as TIniFile would have answered at that moment. For a
// run that ends with its job (a label, a batch), which so reads the file once rather than
// once for every key; a run that watches a folder must see the file change and reads
// TIniFile. On Windows every read goes to the profile functions, as TIniFile's do. Creating
// the object touches no file; it is read from one thread at a time.
class IniFileSnapshot : public SettingsSource {
 public:
  explicit IniFileSnapshot(std::u16string fileName);

  const std::u16string& FileName() const noexcept { return file_.FileName(); }

  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const override;

  std::u16string Origin() const override { return file_.FileName(); }

 private:
  TIniFile file_;
  mutable std::optional<IniDocument> document_;  // once read
};

// The settings file of a program: its executable's full path with the extension of the last
// component replaced by ".ini".
std::u16string SettingsFilePath(const std::u16string& executablePath);

}  // namespace tandrel
