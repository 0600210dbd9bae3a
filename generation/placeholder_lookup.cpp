#include "generation/placeholder_lookup.h"

#include "platform/short_date.h"

namespace tandrel {

std::u16string XmlVar(const std::u16string& XmlInnhold, const std::u16string& Variabel,
                      const TIniFile& Ini) {
  std::u16string result;
  // The opening tag is recognised only in exactly this form.
  const std::u16string key = u"<variable name=\"" + Variabel + u"\">";
  if (const std::size_t p = XmlInnhold.find(key); p != std::u16string::npos) {
    const std::size_t valueStart = p + key.size();
    // The value runs to the first "</", whatever element it closes.
    if (const std::size_t q = XmlInnhold.find(u"</", valueStart); q != std::u16string::npos) {
      result = XmlInnhold.substr(valueStart, q - valueStart);
    }
  }
  if (result.empty() && Variabel == u"DagensDato") {
    result = DateToStr(Date());
  }
  if (result.empty()) {
    result = Ini.ReadString(u"Variabler", Variabel, u"");
  }
  return result;
}

}  // namespace tandrel
