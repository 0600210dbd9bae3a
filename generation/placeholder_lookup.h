// The value of one placeholder.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "settings/ini_file.h"

namespace tandrel {

// The placeholder's value: the text after its opening tag <variable name="Variabel"> in the
// XML data up to the next "</"; else today's date for "DagensDato"; else the key of section
// "Variabler" in the settings file; else the empty text.
std::u16string XmlVar(const std::u16string& XmlInnhold, const std::u16string& Variabel,
                      const TIniFile& Ini);

// Which source gave a placeholder its value.
enum class ValueSource {
  Xml,         // the XML data file
  TodaysDate,  // the reserved name "DagensDato"
  Settings,    // section "Variabler" of the settings file
  None,        // no source: the placeholder is removed
};

struct PlaceholderValue {
  std::u16string Verdi;
  ValueSource source = ValueSource::None;
};

// The value sources of one run: the XML data text, today's date as text and the settings
// file's fallback values. Gives the same answers as XmlVar, and says where each came from.
// The XML data is read once, into an index of its opening tags; the settings file is asked
// at most once for each name. Both texts must outlive the object.
class PlaceholderValues {
 public:
  PlaceholderValues(const std::u16string& XmlInnhold, const TIniFile& Ini,
                    std::u16string DagensDato);

  PlaceholderValue Find(const std::u16string& Variabel) const;

 private:
  std::u16string XmlValueOf(const std::u16string& Variabel) const;

  const std::u16string& XmlInnhold_;
  const TIniFile& Ini_;
  std::u16string DagensDato_;
  // The value after the first opening tag of each name (empty when no "</" follows it), for
  // names without the two characters `">`, which end the name in a tag.
  std::unordered_map<std::u16string_view, std::u16string_view> xmlValues_;
  mutable std::unordered_map<std::u16string, std::u16string> settingsValues_;
};

}  // namespace tandrel
