// The value of one placeholder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "generation/generation_options.h"
#include "generation/template_text.h"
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

// What a reader of the XML data should know about a value taken from it.
struct XmlValueNotes {
  bool markupAsWritten = false;  // it holds an entity, a character reference or CDATA markers
  bool inComment = false;        // its tag stands inside an XML comment
  bool repeated = false;         // the name has more than one tag; the first one counts
};

// The value sources of one run, asked in this order: the text after the first opening tag
// <variable name="name"> of the XML data up to the next "</"; today's date for
// "DagensDato"; the key of section "Variabler" in the settings; else the empty text. An
// empty answer counts as none. Says where each value came from.
// The XML data is read once, into an index of its opening tags; the settings file is asked
// at most once for each name. The data and the settings must outlive the object.
//
// decodeXml ("TolkXml=1") reads the data as XML instead: tags inside comments are skipped,
// the value runs to the first "</" outside a CDATA section, a CDATA section gives its
// content, and the five predefined entities and the character references are decoded, in
// values and names. A reference that is none of these stays as written. Data without these
// constructs gives the same values either way.
class PlaceholderValues {
 public:
  PlaceholderValues(const std::u16string& dataText, const SettingsSource& settings,
                    TodaysDate todaysDate, bool decodeXml = false);
  // The data as its file holds it (TemplateFromFileBytes). UTF-8 and a single-byte code
  // page are indexed in their bytes, and a value is decoded only when it is asked for.
  PlaceholderValues(const TemplateText& data, const SettingsSource& settings, TodaysDate todaysDate,
                    bool decodeXml = false);
  ~PlaceholderValues();

  PlaceholderValue Find(const std::u16string& name) const;

  // Whether the data holds any tag <variable name="...">.
  bool HasXmlVariables() const { return hasVariables_; }

  // What to know about the XML value of a name (nothing when read as XML, but a repeat).
  XmlValueNotes NotesFor(const std::u16string& name) const;

 private:
  template <typename Unit>
  struct TagIndex;

  void IndexText(std::u16string_view text);
  std::u16string XmlValueOf(const std::u16string& name) const;
  std::optional<std::string> NameInBytes(const std::u16string& name) const;
  void IndexDecoded(std::u16string_view text);

  const SettingsSource& settings_;
  TodaysDate todaysDate_;
  mutable std::unordered_map<std::u16string, std::u16string> settingsValues_;
  bool decodeXml_;
  bool hasVariables_ = false;
  // The data as bytes, when it is kept so; else in UTF-16.
  const TemplateText* bytes_ = nullptr;
  std::u16string decoded_;  // the data decoded, when it was given as bytes but is read so
  std::unique_ptr<TagIndex<char>> byteTags_;
  std::unique_ptr<TagIndex<char16_t>> unitTags_;
  // Read as XML: each name's decoded value, and the names with more than one tag.
  std::unordered_map<std::u16string, std::u16string> decodedValues_;
  std::unordered_set<std::u16string> decodedRepeated_;
};

// The text with the five predefined entities and the character references decoded; any
// other "&" stays as written.
std::u16string DecodeXmlReferences(std::u16string_view text);

}  // namespace tandrel
