// Where a run's settings values come from: the settings file, or in tests a table in memory.
#pragma once

#include <string>

namespace tandrel {

class SettingsSource {
 public:
  virtual ~SettingsSource() = default;

  // The key's value in the section, section and key matched without regard to letter case;
  // the default when there is none. Never fails.
  virtual std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue) const = 0;

  // Where the values come from, for messages and reports (the settings file's full path).
  virtual std::u16string Origin() const = 0;
};

}  // namespace tandrel
