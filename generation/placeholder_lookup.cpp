#include "generation/placeholder_lookup.h"

#include <utility>

#include "platform/short_date.h"

namespace tandrel {

namespace {

// The text after the first opening tag <variable name="Variabel"> up to the next "</";
// empty when the tag or the "</" is missing.
std::u16string XmlValue(const std::u16string& XmlInnhold, const std::u16string& Variabel) {
  // The opening tag is recognised only in exactly this form.
  const std::u16string key = u"<variable name=\"" + Variabel + u"\">";
  if (const std::size_t p = XmlInnhold.find(key); p != std::u16string::npos) {
    const std::size_t valueStart = p + key.size();
    // The value runs to the first "</", whatever element it closes.
    if (const std::size_t q = XmlInnhold.find(u"</", valueStart); q != std::u16string::npos) {
      return XmlInnhold.substr(valueStart, q - valueStart);
    }
  }
  return {};
}

}  // namespace

std::u16string XmlVar(const std::u16string& XmlInnhold, const std::u16string& Variabel,
                      const TIniFile& Ini) {
  std::u16string result = XmlValue(XmlInnhold, Variabel);
  if (result.empty() && Variabel == u"DagensDato") {
    result = DateToStr(Date());
  }
  if (result.empty()) {
    result = Ini.ReadString(u"Variabler", Variabel, u"");
  }
  return result;
}

PlaceholderValues::PlaceholderValues(const std::u16string& XmlInnhold, const TIniFile& Ini,
                                     std::u16string DagensDato)
    : XmlInnhold_(XmlInnhold), Ini_(Ini), DagensDato_(std::move(DagensDato)) {}

PlaceholderValue PlaceholderValues::Find(const std::u16string& Variabel) const {
  if (std::u16string value = XmlValue(XmlInnhold_, Variabel); !value.empty()) {
    return {std::move(value), ValueSource::Xml};
  }
  if (Variabel == u"DagensDato" && !DagensDato_.empty()) {
    return {DagensDato_, ValueSource::TodaysDate};
  }
  if (std::u16string value = Ini_.ReadString(u"Variabler", Variabel, u""); !value.empty()) {
    return {std::move(value), ValueSource::Settings};
  }
  return {};
}

}  // namespace tandrel
