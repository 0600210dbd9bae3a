// Settings values held in memory, for tests of the generation without a settings file.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/text_case.h"
#include "settings/settings_source.h"

namespace tandrel::test {

class SettingsInMemory : public SettingsSource {
 public:
  // Sets a value; section and key are matched without regard to letter case.
  void Set(const std::u16string& section, const std::u16string& key, std::u16string value) {
    values_[{AnsiUpperCase(section), AnsiUpperCase(key)}] = std::move(value);
  }

  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const override {
    const auto found = values_.find({AnsiUpperCase(section), AnsiUpperCase(key)});
    return found == values_.end() ? defaultValue : found->second;
  }

  std::u16string Origin() const override { return u"(minne)"; }

 private:
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> values_;
};

}  // namespace tandrel::test
