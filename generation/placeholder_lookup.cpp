#include "generation/placeholder_lookup.h"

#include <optional>
#include <utility>

namespace tandrel {

namespace {

constexpr std::u16string_view kTagStart = u"<variable name=\"";
constexpr std::u16string_view kTagEnd = u"\">";
constexpr std::u16string_view kValueEnd = u"</";
constexpr std::u16string_view kCommentStart = u"<!--";
constexpr std::u16string_view kCommentEnd = u"-->";
constexpr std::u16string_view kCdataStart = u"<![CDATA[";
constexpr std::u16string_view kCdataEnd = u"]]>";

// Whether positions that only move forwards stand inside an XML comment.
class CommentRanges {
 public:
  explicit CommentRanges(std::u16string_view text) : text_(text) {}

  bool Contains(std::size_t position) {
    while (end_ <= position && start_ != std::u16string_view::npos) {
      start_ = text_.find(kCommentStart, end_);
      if (start_ == std::u16string_view::npos) {
        break;
      }
      const std::size_t close = text_.find(kCommentEnd, start_ + kCommentStart.size());
      end_ = close == std::u16string_view::npos ? text_.size() : close + kCommentEnd.size();
    }
    return start_ != std::u16string_view::npos && start_ <= position && position < end_;
  }

 private:
  std::u16string_view text_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The code point of a character reference's digits, or nothing when it is none.
std::optional<char32_t> CharacterReference(std::u16string_view digits) {
  const bool hex = digits.starts_with(u'x');
  if (hex) {
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.size() > 8) {
    return std::nullopt;
  }
  char32_t code = 0;
  for (const char16_t c : digits) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    }
    if (digit < 0) {
      return std::nullopt;
    }
    code = code * (hex ? 16U : 10U) + static_cast<char32_t>(digit);
  }
  // XML allows no NUL, no surrogate and nothing beyond U+10FFFF.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return std::nullopt;
  }
  return code;
}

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

std::u16string DecodeXmlReferences(std::u16string_view text) {
  static constexpr struct {
    std::u16string_view name;
    char16_t character;
  } kEntities[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
  std::u16string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t amp = text.find(u'&'); amp != std::u16string_view::npos;
       amp = text.find(u'&', amp + 1)) {
    const std::size_t semicolon = text.find(u';', amp + 1);
    if (semicolon == std::u16string_view::npos) {
      break;
    }
    const std::u16string_view reference = text.substr(amp + 1, semicolon - amp - 1);
    std::optional<char32_t> code;
    if (reference.starts_with(u'#')) {
      code = CharacterReference(reference.substr(1));
    } else {
      for (const auto& entity : kEntities) {
        if (entity.name == reference) {
          code = entity.character;
        }
      }
    }
    if (!code) {
      continue;
    }
    out += text.substr(from, amp - from);
    if (*code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((*code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((*code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(*code);
    }
    from = semicolon + 1;
    amp = semicolon;
  }
  out += text.substr(from);
  return out;
}

// A name without `">` can stand in only one opening tag that begins at a given "<": the one
// whose name runs to the first `">` after the tag's start. So one walk over the tags finds,
// for each such name, the first tag the direct search would find. The next `">` and the next
// "</" only move forwards as the tags do, so the walk reads the text once.
PlaceholderValues::PlaceholderValues(const std::u16string& dataText, const SettingsSource& settings,
                                     std::u16string todaysDate, bool decodeXml)
    : dataText_(dataText),
      settings_(settings),
      todaysDate_(std::move(todaysDate)),
      decodeXml_(decodeXml) {
  const std::u16string_view text(dataText_);
  constexpr auto npos = std::u16string_view::npos;
  hasVariables_ = text.find(kTagStart) != npos;
  if (decodeXml_) {
    IndexDecoded();
    hasVariables_ = !decodedValues_.empty();
    return;
  }
  CommentRanges comments(text);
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
    const std::u16string_view name = text.substr(nameStart, tagEnd - nameStart);
    if (!xmlValues_.try_emplace(name, value).second) {
      repeated_.emplace(name);
    } else if (comments.Contains(tag)) {
      commented_.emplace(name);
    }
  }
}

// Read as XML: one walk that skips comments, processing instructions and CDATA sections
// outside the values, and takes each tag's value up to the first "</" outside CDATA.
void PlaceholderValues::IndexDecoded() {
  const std::u16string_view text(dataText_);
  constexpr auto npos = std::u16string_view::npos;
  std::size_t at = 0;
  while ((at = text.find(u'<', at)) != npos) {
    const std::u16string_view rest = text.substr(at);
    if (rest.starts_with(kCommentStart)) {
      const std::size_t end = text.find(kCommentEnd, at + kCommentStart.size());
      at = end == npos ? text.size() : end + kCommentEnd.size();
      continue;
    }
    if (rest.starts_with(kCdataStart)) {
      const std::size_t end = text.find(kCdataEnd, at + kCdataStart.size());
      at = end == npos ? text.size() : end + kCdataEnd.size();
      continue;
    }
    if (!rest.starts_with(kTagStart)) {
      ++at;
      continue;
    }
    const std::size_t nameStart = at + kTagStart.size();
    const std::size_t tagEnd = text.find(kTagEnd, nameStart);
    if (tagEnd == npos) {
      break;
    }
    std::u16string value;
    std::size_t from = tagEnd + kTagEnd.size();
    bool closed = false;
    for (;;) {
      const std::size_t end = text.find(kValueEnd, from);
      const std::size_t cdata = text.find(kCdataStart, from);
      if (cdata != npos && (end == npos || cdata < end)) {
        value += DecodeXmlReferences(text.substr(from, cdata - from));
        const std::size_t contentStart = cdata + kCdataStart.size();
        const std::size_t cdataEnd = text.find(kCdataEnd, contentStart);
        if (cdataEnd == npos) {
          break;
        }
        value += text.substr(contentStart, cdataEnd - contentStart);
        from = cdataEnd + kCdataEnd.size();
        continue;
      }
      if (end != npos) {
        value += DecodeXmlReferences(text.substr(from, end - from));
        closed = true;
        from = end;
      }
      break;
    }
    std::u16string name = DecodeXmlReferences(text.substr(nameStart, tagEnd - nameStart));
    if (!closed) {
      value.clear();
    }
    if (!decodedValues_.try_emplace(name, std::move(value)).second) {
      repeated_.emplace(std::move(name));
    }
    // Tags may begin inside this tag's name or value, as the plain search finds them.
    ++at;
  }
}

XmlValueNotes PlaceholderValues::NotesFor(const std::u16string& name) const {
  XmlValueNotes notes;
  notes.repeated = repeated_.contains(name);
  if (!decodeXml_) {
    notes.inComment = commented_.contains(name);
    const std::u16string value = XmlValueOf(name);
    notes.markupAsWritten = value.find(kCdataStart) != std::u16string::npos ||
                            value.find(kCdataEnd) != std::u16string::npos ||
                            DecodeXmlReferences(value) != value;
  }
  return notes;
}

std::u16string PlaceholderValues::XmlValueOf(const std::u16string& name) const {
  if (name.find(kTagEnd) != std::u16string::npos) {
    const std::u16string value = XmlValue(dataText_, name);
    return decodeXml_ ? DecodeXmlReferences(value) : value;
  }
  if (decodeXml_) {
    const auto found = decodedValues_.find(name);
    return found == decodedValues_.end() ? std::u16string() : found->second;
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
