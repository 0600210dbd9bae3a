#include "generation/xml_warnings.h"

#include <algorithm>

#include "generation/template_text.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

constexpr std::u16string_view kElement = u"variable";
constexpr std::size_t kLongestTag = 200;
// More tags than this are counted, not listed.
constexpr std::size_t kListedTags = 5;

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The attributes of a tag's text after its element name, as far as they can be told apart.
struct Attribute {
  std::u16string_view name;
  std::u16string_view value;
};

std::vector<Attribute> Attributes(std::u16string_view rest) {
  std::vector<Attribute> attributes;
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    const std::size_t nameStart = at;
    while (at < rest.size() && !IsSpace(rest[at]) && rest[at] != u'=' && rest[at] != u'/' &&
           rest[at] != u'>') {
      ++at;
    }
    const std::u16string_view name = rest.substr(nameStart, at - nameStart);
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    if (name.empty() || at >= rest.size() || rest[at] != u'=') {
      break;
    }
    ++at;
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    if (at >= rest.size() || (rest[at] != u'"' && rest[at] != u'\'')) {
      break;
    }
    const std::size_t close = rest.find(rest[at], at + 1);
    if (close == std::u16string_view::npos) {
      break;
    }
    attributes.push_back({name, rest.substr(at + 1, close - at - 1)});
    at = close + 1;
  }
  return attributes;
}

}  // namespace

std::vector<NearMissTag> FindNearMissTags(std::u16string_view dataText, bool decodeXml) {
  std::vector<NearMissTag> found;
  LineCounter<char16_t> lines(dataText);
  for (std::size_t at = dataText.find(u'<'); at != std::u16string_view::npos;
       at = dataText.find(u'<', at + 1)) {
    const std::u16string_view element = dataText.substr(at + 1, kElement.size());
    const std::size_t after = at + 1 + kElement.size();
    if (!EqualIgnoringCase(element, kElement) || after >= dataText.size() ||
        !IsSpace(dataText[after])) {
      continue;
    }
    const std::size_t close = dataText.find(u'>', after);
    if (close == std::u16string_view::npos || close - at > kLongestTag) {
      continue;
    }
    const std::u16string_view tag = dataText.substr(at, close + 1 - at);
    const auto attributes = Attributes(dataText.substr(after, close - after));
    const auto name = std::find_if(attributes.begin(), attributes.end(), [](const Attribute& a) {
      return EqualIgnoringCase(a.name, u"name");
    });
    if (name == attributes.end()) {
      continue;
    }
    const bool readAsXml = element == kElement && name->name == u"name";
    const bool read =
        decodeXml ? readAsXml : tag == u"<variable name=\"" + std::u16string(name->value) + u"\">";
    if (!read) {
      found.push_back(
          {lines.LineAt(at), ShortenToOneLine(tag, 80), std::u16string(name->value), readAsXml});
    }
  }
  return found;
}

std::u16string NearMissText(const NearMissTag& tag, bool decodeXml) {
  std::u16string text = tag.written + u" p\u00e5 linje " + DecimalText(tag.line) +
                        u" leses ikke; verdiene leses bare fra <variable name=\"" +
                        ShortenToOneLine(tag.name, 40) + u"\">";
  if (!tag.readAsXml) {
    text += u" (XML skiller mellom store og sm\u00e5 bokstaver)";
  } else if (!decodeXml) {
    text +=
        u"; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 lese den, som XML "
        u"tillater andre anf\u00f8rselstegn, mellomrom og attributter";
  }
  return text;
}

std::vector<std::u16string> XmlWarnings(std::u16string_view dataText, const FilledTemplate& filled,
                                        bool decodeXml) {
  std::vector<std::u16string> warnings;
  if (!decodeXml) {
    std::size_t withMarkup = 0;
    const PlaceholderUse* first = nullptr;
    for (const auto& use : filled.placeholders) {
      if (use.source == ValueSource::Xml && use.xmlNotes.markupAsWritten) {
        first = first == nullptr ? &use : first;
        ++withMarkup;
      }
    }
    if (first != nullptr) {
      std::u16string warning = u"Verdien av [" + ShortenToOneLine(first->name) + u"]";
      if (withMarkup > 1) {
        warning += u" og " + DecimalText(withMarkup - 1) + u" til";
      }
      warning +=
          u" har XML-koder (entiteter som &amp;, tegnreferanser eller CDATA) som "
          u"skrives som de st\u00e5r: \u00ab" +
          ShortenToOneLine(first->value, 40) +
          u"\u00bb; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 tolke dem";
      warnings.push_back(std::move(warning));
    }
  }
  const auto nearMisses = FindNearMissTags(dataText, decodeXml);
  for (std::size_t i = 0; i < std::min(nearMisses.size(), kListedTags); ++i) {
    warnings.push_back(NearMissText(nearMisses[i], decodeXml));
  }
  if (nearMisses.size() > kListedTags) {
    warnings.push_back(DecimalText(nearMisses.size() - kListedTags) +
                       u" flere slike merker leses heller ikke");
  }
  return warnings;
}

}  // namespace tandrel
