#include "generation/xml_warnings.h"

#include <algorithm>

#include "generation/template_text.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

constexpr std::string_view kElement = "variable";
// Keeps a stray "<variable " from taking everything up to some distant ">" as one tag.
constexpr std::size_t kLongestTag = 200;
// More tags than this are counted, not listed.
constexpr std::size_t kListedTags = 5;

// Only A to Z are changed, which is enough because the words compared are ASCII.
template <typename Unit>
Unit Lower(Unit c) {
  return c >= Unit('A') && c <= Unit('Z') ? static_cast<Unit>(c + 32) : c;
}

// Whether the text is the ASCII word, in any letter case (exactly, when caseMatters).
template <typename Unit>
bool IsWord(std::basic_string_view<Unit> text, std::string_view word, bool caseMatters) {
  // The sizes are compared first, since std::equal takes its length from the text and would
  // otherwise run past a shorter word.
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(), [&](Unit x, char y) {
           const Unit expected = static_cast<Unit>(y);
           return caseMatters ? x == expected : Lower(x) == Lower(expected);
         });
}

template <typename Unit>
bool IsSpace(Unit c) {
  return c == Unit(' ') || c == Unit('\t') || c == Unit('\r') || c == Unit('\n');
}

// The attributes of a tag's text after its element name, as far as they can be told apart.
template <typename Unit>
struct Attribute {
  std::basic_string_view<Unit> name;
  std::basic_string_view<Unit> value;
};

// Kept in a vector that the caller passes again for each tag, so that a data file of many
// tags costs no allocation for each.
template <typename Unit>
void Attributes(std::basic_string_view<Unit> rest, std::vector<Attribute<Unit>>& attributes) {
  attributes.clear();
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    const std::size_t nameStart = at;
    while (at < rest.size() && !IsSpace(rest[at]) && rest[at] != Unit('=') &&
           rest[at] != Unit('/') && rest[at] != Unit('>')) {
      ++at;
    }
    const std::basic_string_view<Unit> name = rest.substr(nameStart, at - nameStart);
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    if (name.empty() || at >= rest.size() || rest[at] != Unit('=')) {
      break;
    }
    ++at;
    while (at < rest.size() && IsSpace(rest[at])) {
      ++at;
    }
    if (at >= rest.size() || (rest[at] != Unit('"') && rest[at] != Unit('\''))) {
      break;
    }
    const std::size_t close = rest.find(rest[at], at + 1);
    if (close == std::basic_string_view<Unit>::npos) {
      break;
    }
    attributes.push_back({name, rest.substr(at + 1, close - at - 1)});
    at = close + 1;
  }
}

// Whether the tag is the opening tag that values are read from, as written:
// <variable name="NAME">.
template <typename Unit>
bool IsReadForm(std::basic_string_view<Unit> tag, std::basic_string_view<Unit> name) {
  constexpr std::string_view start = "<variable name=\"";
  constexpr std::string_view end = "\">";
  const auto same = [](std::basic_string_view<Unit> units, std::string_view ascii) {
    return std::equal(units.begin(), units.end(), ascii.begin(), ascii.end(),
                      [](Unit x, char y) { return x == static_cast<Unit>(y); });
  };
  return tag.size() == start.size() + name.size() + end.size() &&
         same(tag.substr(0, start.size()), start) &&
         tag.substr(start.size(), name.size()) == name &&
         same(tag.substr(start.size() + name.size()), end);
}

// The tags that nearly match in the data's own code units; decode gives the text of a piece.
// Every character the tags are made of is ASCII, one unit in either.
template <typename Unit, typename Decode>
std::vector<NearMissTag> NearMissTags(std::basic_string_view<Unit> text, const Decode& decode,
                                      bool decodeXml) {
  using View = std::basic_string_view<Unit>;
  std::vector<NearMissTag> found;
  std::vector<Attribute<Unit>> attributes;
  LineCounter<Unit> lines(text);
  for (std::size_t at = text.find(Unit('<')); at != View::npos; at = text.find(Unit('<'), at + 1)) {
    const View element = text.substr(at + 1, kElement.size());
    const std::size_t after = at + 1 + kElement.size();
    if (!IsWord(element, kElement, false) || after >= text.size() || !IsSpace(text[after])) {
      continue;
    }
    const std::size_t close = text.find(Unit('>'), after);
    if (close == View::npos) {
      continue;
    }
    const View tag = text.substr(at, close + 1 - at);
    // The bound is in characters of UTF-16, which a piece of bytes may hold fewer of.
    if (close - at > kLongestTag && (sizeof(Unit) == 2 || decode(tag).size() - 1 > kLongestTag)) {
      continue;
    }
    Attributes(text.substr(after, close - after), attributes);
    const auto name =
        std::find_if(attributes.begin(), attributes.end(),
                     [](const Attribute<Unit>& a) { return IsWord(a.name, "name", false); });
    if (name == attributes.end()) {
      continue;
    }
    const bool readAsXml = IsWord(element, kElement, true) && IsWord(name->name, "name", true);
    // Read as written, only <variable name="NAME"> is read.
    const bool read = decodeXml ? readAsXml : IsReadForm(tag, name->value);
    if (!read) {
      found.push_back(
          {lines.LineAt(at), ShortenToOneLine(decode(tag), 80), decode(name->value), readAsXml});
    }
  }
  return found;
}

}  // namespace

std::vector<NearMissTag> FindNearMissTags(std::u16string_view dataText, bool decodeXml) {
  return NearMissTags(
      dataText, [](std::u16string_view piece) { return std::u16string(piece); }, decodeXml);
}

std::vector<NearMissTag> FindNearMissTags(const TemplateText& data, bool decodeXml) {
  if (data.inUnits) {
    return FindNearMissTags(data.units, decodeXml);
  }
  // Names and tags are decoded piece by piece, so the whole data file is not turned into UTF-16
  // for this search.
  return NearMissTags(
      std::string_view(data.bytes), [&](std::string_view piece) { return data.Decoded(piece); },
      decodeXml);
}

std::u16string NearMissText(const NearMissTag& tag, bool decodeXml) {
  std::u16string text = tag.written + u" p\u00e5 linje " + DecimalText(tag.line) +
                        u" leses ikke; verdiene leses bare fra <variable name=\"" +
                        ShortenToOneLine(tag.name, 40) + u"\">";
  if (!tag.readAsXml) {
    // Letter case is named first because turning on XML decoding would not make such a tag
    // readable.
    text += u" (XML skiller mellom store og sm\u00e5 bokstaver)";
  } else if (!decodeXml) {
    text +=
        u"; sett TolkXml=1 under [Program] (--decode-xml) for \u00e5 lese den, som XML "
        u"tillater andre anf\u00f8rselstegn, mellomrom og attributter";
  }
  return text;
}

std::vector<std::u16string> XmlWarnings(const TemplateText& data, const FilledTemplate& filled,
                                        bool decodeXml) {
  std::vector<std::u16string> warnings;
  // With decoding on, the advice to turn it on would be pointless, so the values are not looked
  // through.
  if (!decodeXml) {
    std::size_t withMarkup = 0;
    const PlaceholderUse* first = nullptr;
    for (const auto& use : filled.placeholders) {
      if (use.source == ValueSource::Xml && use.xmlNotes.markupAsWritten) {
        // Only the first such value is named and quoted; the others are just counted. Three of
        // them give the first name followed by "og 2 til".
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
  const auto nearMisses = FindNearMissTags(data, decodeXml);
  // Seven near misses give five warnings of their own and a last one saying that 2 more are not
  // read.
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
