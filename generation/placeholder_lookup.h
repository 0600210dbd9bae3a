// The value of one placeholder.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "settings/settings_source.h"

namespace tandrel {

// Which source gave a placeholder its value.
enum class ValueSource {
  Xml,         // the XML data file
  TodaysDate,  // the reserved name "DagensDato"
  Settings,    // section "Variabler" of the settings file
  None,        // no source: the placeholder is removed
};

struct PlaceholderValue {
  std::u16string value;
  ValueSource source = ValueSource::None;
};

// The value sources of one run, asked in this order: the text after the first opening tag
// <variable name="name"> of the XML data up to the next "</"; today's date for
// "DagensDato"; the key of section "Variabler" in the settings; else the empty text. An
// empty answer counts as none. Says where each value came from.
// The XML data is read once, into an index of its opening tags; the settings file is asked
// at most once for each name. Both texts must outlive the object.
class PlaceholderValues {
 public:
  PlaceholderValues(const std::u16string& dataText, const SettingsSource& settings,
                    std::u16string todaysDate);

  PlaceholderValue Find(const std::u16string& name) const;

 private:
  std::u16string XmlValueOf(const std::u16string& name) const;

  const std::u16string& dataText_;
  const SettingsSource& settings_;
  std::u16string todaysDate_;
  // The value after the first opening tag of each name (empty when no "</" follows it), for
  // names without the two characters `">`, which end the name in a tag.
  std::unordered_map<std::u16string_view, std::u16string_view> xmlValues_;
  mutable std::unordered_map<std::u16string, std::u16string> settingsValues_;
};

}  // namespace tandrel
