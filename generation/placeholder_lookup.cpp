#include "generation/placeholder_lookup.h"

#include <utility>

namespace tandrel {

namespace {

constexpr std::u16string_view kTagStart = u"<variable name=\"";
constexpr std::u16string_view kTagEnd = u"\">";
constexpr std::u16string_view kValueEnd = u"</";

// The text after the first opening tag <variable name="name"> up to the next "</";
// empty when the tag or the "</" is missing.
std::u16string XmlValue(const std::u16string& dataText, const std::u16string& name) {
  // The opening tag is recognised only in exactly this form.
  const std::u16string key = std::u16string(kTagStart) + name + std::u16string(kTagEnd);
  if (const std::size_t p = dataText.find(key); p != std::u16string::npos) {
    const std::size_t valueStart = p + key.size();
    // The value runs to the first "</", whatever element it closes.
    if (const std::size_t q = dataText.find(kValueEnd, valueStart); q != std::u16string::npos) {
      return dataText.substr(valueStart, q - valueStart);
    }
  }
  return {};
}

}  // namespace

// A name without `">` can stand in only one opening tag that begins at a given "<": the one
// whose name runs to the first `">` after the tag's start. So one walk over the tags finds,
// for each such name, the first tag the direct search would find. The next `">` and the next
// "</" only move forwards as the tags do, so the walk reads the text once.
PlaceholderValues::PlaceholderValues(const std::u16string& dataText, const SettingsSource& settings,
                                     std::u16string todaysDate)
    : dataText_(dataText), settings_(settings), todaysDate_(std::move(todaysDate)) {
  const std::u16string_view text(dataText_);
  constexpr auto npos = std::u16string_view::npos;
  std::size_t tagEnd = 0;
  std::size_t valueEnd = 0;
  for (std::size_t tag = text.find(kTagStart); tag != npos; tag = text.find(kTagStart, tag + 1)) {
    const std::size_t nameStart = tag + kTagStart.size();
    if (tagEnd != npos && tagEnd < nameStart) {
      tagEnd = text.find(kTagEnd, nameStart);
    }
    if (tagEnd == npos) {
      break;
    }
    const std::size_t valueStart = tagEnd + kTagEnd.size();
    if (valueEnd != npos && valueEnd < valueStart) {
      valueEnd = text.find(kValueEnd, valueStart);
    }
    const std::u16string_view value =
        valueEnd == npos ? std::u16string_view() : text.substr(valueStart, valueEnd - valueStart);
    xmlValues_.try_emplace(text.substr(nameStart, tagEnd - nameStart), value);
  }
}

std::u16string PlaceholderValues::XmlValueOf(const std::u16string& name) const {
  if (name.find(kTagEnd) != std::u16string::npos) {
    return XmlValue(dataText_, name);
  }
  const auto found = xmlValues_.find(name);
  return found == xmlValues_.end() ? std::u16string() : std::u16string(found->second);
}

PlaceholderValue PlaceholderValues::Find(const std::u16string& name) const {
  if (std::u16string value = XmlValueOf(name); !value.empty()) {
    return {std::move(value), ValueSource::Xml};
  }
  if (name == u"DagensDato" && !todaysDate_.empty()) {
    return {todaysDate_, ValueSource::TodaysDate};
  }
  auto [setting, added] = settingsValues_.try_emplace(name);
  if (added) {
    setting->second = settings_.ReadString(u"Variabler", name, u"");
  }
  if (!setting->second.empty()) {
    return {setting->second, ValueSource::Settings};
  }
  return {};
}

}  // namespace tandrel
