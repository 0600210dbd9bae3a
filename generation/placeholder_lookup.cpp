#include "generation/placeholder_lookup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// An ASCII text in the code units of a data file.
template <typename Unit, std::size_t Size>
struct AsciiText {
  std::array<Unit, Size - 1> units{};
  constexpr explicit AsciiText(const char (&text)[Size]) {
    for (std::size_t i = 0; i + 1 < Size; ++i) {
      units[i] = static_cast<Unit>(text[i]);
    }
  }
  constexpr std::basic_string_view<Unit> View() const { return {units.data(), units.size()}; }
};

template <typename Unit, std::size_t Size>
constexpr AsciiText<Unit, Size> Ascii(const char (&text)[Size]) {
  return AsciiText<Unit, Size>(text);
}

template <typename Unit>
constexpr auto kTagStartIn = Ascii<Unit>("<variable name=\"");
template <typename Unit>
constexpr auto kTagEndIn = Ascii<Unit>("\">");
template <typename Unit>
constexpr auto kValueEndIn = Ascii<Unit>("</");
template <typename Unit>
constexpr auto kCommentStartIn = Ascii<Unit>("<!--");
template <typename Unit>
constexpr auto kCommentEndIn = Ascii<Unit>("-->");
template <typename Unit>
constexpr auto kCdataStartIn = Ascii<Unit>("<![CDATA[");
template <typename Unit>
constexpr auto kCdataEndIn = Ascii<Unit>("]]>");

constexpr std::u16string_view kTagStart = kTagStartIn<char16_t>.View();
constexpr std::u16string_view kTagEnd = kTagEndIn<char16_t>.View();
constexpr std::u16string_view kValueEnd = kValueEndIn<char16_t>.View();
constexpr std::u16string_view kCommentStart = kCommentStartIn<char16_t>.View();
constexpr std::u16string_view kCommentEnd = kCommentEndIn<char16_t>.View();
constexpr std::u16string_view kCdataStart = kCdataStartIn<char16_t>.View();
constexpr std::u16string_view kCdataEnd = kCdataEndIn<char16_t>.View();

// Whether positions that only move forwards stand inside an XML comment.
template <typename Unit>
class CommentRanges {
 public:
  using View = std::basic_string_view<Unit>;
  explicit CommentRanges(View text) : text_(text) {}

  bool Contains(std::size_t position) {
    constexpr View start = kCommentStartIn<Unit>.View();
    constexpr View end = kCommentEndIn<Unit>.View();
    while (end_ <= position && start_ != View::npos) {
      start_ = text_.find(start, end_);
      if (start_ == View::npos) {
        break;
      }
      const std::size_t close = text_.find(end, start_ + start.size());
      end_ = close == View::npos ? text_.size() : close + end.size();
    }
    return start_ != View::npos && start_ <= position && position < end_;
  }

 private:
  View text_;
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
template <typename Unit>
std::basic_string_view<Unit> DirectValue(std::basic_string_view<Unit> text,
                                         std::basic_string_view<Unit> name) {
  using View = std::basic_string_view<Unit>;
  // The opening tag is recognised only in exactly this form.
  std::basic_string<Unit> key(kTagStartIn<Unit>.View());
  key += name;
  key += kTagEndIn<Unit>.View();
  if (const std::size_t p = text.find(key); p != View::npos) {
    const std::size_t valueStart = p + key.size();
    // The value runs to the first "</", whatever element it closes.
    if (const std::size_t q = text.find(kValueEndIn<Unit>.View(), valueStart); q != View::npos) {
      return text.substr(valueStart, q - valueStart);
    }
  }
  return {};
}

}  // namespace

namespace {

// The character of the reference between "&" and ";": an entity or a character reference;
// nothing when it is neither.
std::optional<char32_t> ReferencedCharacter(std::u16string_view reference) {
  static constexpr struct {
    std::u16string_view name;
    char16_t character;
  } kEntities[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
  if (reference.starts_with(u'#')) {
    return CharacterReference(reference.substr(1));
  }
  for (const auto& entity : kEntities) {
    if (entity.name == reference) {
      return entity.character;
    }
  }
  return std::nullopt;
}

// Calls found(amp, semicolon, character) for each reference that DecodeXmlReferences
// decodes, from left to right, until it returns false.
template <typename Found>
void ForEachReference(std::u16string_view text, const Found& found) {
  for (std::size_t amp = text.find(u'&'); amp != std::u16string_view::npos;
       amp = text.find(u'&', amp + 1)) {
    const std::size_t semicolon = text.find(u';', amp + 1);
    if (semicolon == std::u16string_view::npos) {
      return;
    }
    if (const auto code = ReferencedCharacter(text.substr(amp + 1, semicolon - amp - 1))) {
      if (!found(amp, semicolon, *code)) {
        return;
      }
      amp = semicolon;
    }
  }
}

// Whether the text holds markup that the XML reading would change: CDATA markers or a
// reference it decodes.
bool HoldsMarkup(std::u16string_view text) {
  bool reference = false;
  ForEachReference(text, [&reference](std::size_t, std::size_t, char32_t) {
    reference = true;
    return false;
  });
  return reference || text.find(kCdataStart) != std::u16string_view::npos ||
         text.find(kCdataEnd) != std::u16string_view::npos;
}

}  // namespace

std::u16string DecodeXmlReferences(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t from = 0;
  ForEachReference(text, [&](std::size_t amp, std::size_t semicolon, char32_t code) {
    out += text.substr(from, amp - from);
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    from = semicolon + 1;
    return true;
  });
  out += text.substr(from);
  return out;
}

// The opening tags of the data in its own code units: for each name without `">`, the value
// after its first tag.
//
// A name without `">` can stand in only one opening tag that begins at a given "<": the one
// whose name runs to the first `">` after the tag's start. So one walk over the tags finds,
// for each such name, the first tag the direct search would find. The next `">` and the next
// "</" only move forwards as the tags do, so the walk reads the text once.
//
// The names are kept as places in the text, in one table with open addressing (of a
// power-of-two size, at most four fifths full), so that a data file of many names costs no
// allocation per name and a look-up mostly reads one slot.
template <typename Unit>
struct PlaceholderValues::TagIndex {
  using View = std::basic_string_view<Unit>;

  explicit TagIndex(View data) : text(data) {
    // Places are kept in 32 bits; a file read is at most 1 GiB.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("data too large to index");
    }
    constexpr auto npos = View::npos;
    constexpr View tagStart = kTagStartIn<Unit>.View();
    constexpr View tagEnd = kTagEndIn<Unit>.View();
    constexpr View valueEnd = kValueEndIn<Unit>.View();
    // The table is made once at the size of all the tags, so that it never grows.
    std::size_t tags = 0;
    for (std::size_t tag = text.find(tagStart); tag != npos; tag = text.find(tagStart, tag + 1)) {
      ++tags;
    }
    std::size_t size = 16;
    while (5 * tags > 4 * size) {
      size *= 2;
    }
    slots_.resize(size);
    CommentRanges<Unit> comments(text);
    std::size_t nameEnd = 0;
    std::size_t valueStop = 0;
    for (std::size_t tag = text.find(tagStart); tag != npos; tag = text.find(tagStart, tag + 1)) {
      any = true;
      const std::size_t nameStart = tag + tagStart.size();
      if (nameEnd != npos && nameEnd < nameStart) {
        nameEnd = text.find(tagEnd, nameStart);
      }
      if (nameEnd == npos) {
        break;
      }
      const std::size_t valueStart = nameEnd + tagEnd.size();
      if (valueStop != npos && valueStop < valueStart) {
        valueStop = text.find(valueEnd, valueStart);
      }
      const View name = text.substr(nameStart, nameEnd - nameStart);
      auto [slot, added] = Insert(name);
      if (!added) {
        slot.repeated = true;
        continue;
      }
      slot.nameAt = static_cast<std::uint32_t>(nameStart);
      if (valueStop != npos) {
        slot.valueAt = static_cast<std::uint32_t>(valueStart);
        slot.valueSize = static_cast<std::uint32_t>(valueStop - valueStart);
      }
      slot.commented = comments.Contains(tag);
    }
  }

  // The value of the name as written; empty when it has none.
  View ValueOf(View name) const {
    if (name.find(kTagEndIn<Unit>.View()) != View::npos) {
      return DirectValue(text, name);
    }
    const Slot* slot = Find(name);
    return slot == nullptr ? View() : text.substr(slot->valueAt, slot->valueSize);
  }
  // Whether the name has more than one tag.
  bool Repeated(View name) const {
    const Slot* slot = Find(name);
    return slot != nullptr && slot->repeated;
  }
  // Whether the name's first tag stands inside a comment.
  bool Commented(View name) const {
    const Slot* slot = Find(name);
    return slot != nullptr && slot->commented;
  }

  View text;
  bool any = false;  // the data holds a tag

 private:
  // 16 bytes: a data file of many names has a slot and a fifth more for each. A name runs
  // from its place to the `">` that ends its tag.
  struct Slot {
    std::uint32_t nameAt = 0;
    std::uint32_t valueAt = 0;
    std::uint32_t valueSize = 0;
    std::uint16_t check = 0;  // the top bits of the name's hash, to pass over most others
    bool used : 1 = false;
    bool repeated : 1 = false;
    bool commented : 1 = false;
  };

  static std::uint32_t Hash(View name) {
    return static_cast<std::uint32_t>(std::hash<View>()(name));
  }
  static std::uint16_t Check(std::uint32_t hash) { return static_cast<std::uint16_t>(hash >> 16); }
  View NameOf(const Slot& slot) const {
    return text.substr(slot.nameAt, text.find(kTagEndIn<Unit>.View(), slot.nameAt) - slot.nameAt);
  }
  bool Holds(const Slot& slot, std::uint32_t hash, View name) const {
    return slot.check == Check(hash) && text.substr(slot.nameAt, name.size()) == name &&
           text.substr(slot.nameAt + name.size()).starts_with(kTagEndIn<Unit>.View());
  }

  // No name of a tag holds `">`.
  const Slot* Find(View name) const {
    if (slots_.empty() || name.find(kTagEndIn<Unit>.View()) != View::npos) {
      return nullptr;
    }
    const std::uint32_t hash = Hash(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (!slot.used) {
        return nullptr;
      }
      if (Holds(slot, hash, name)) {
        return &slot;
      }
    }
  }

  // The name's slot, and whether it is new; a new slot is to be filled.
  std::pair<Slot&, bool> Insert(View name) {
    if (5 * (used_ + 1) > 4 * slots_.size()) {
      std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
      old.swap(slots_);
      for (const Slot& slot : old) {
        if (slot.used) {
          std::size_t i = Hash(NameOf(slot)) & (slots_.size() - 1);
          while (slots_[i].used) {
            i = (i + 1) & (slots_.size() - 1);
          }
          slots_[i] = slot;
        }
      }
    }
    const std::uint32_t hash = Hash(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot.used = true;
        slot.check = Check(hash);
        ++used_;
        return {slot, true};
      }
      if (Holds(slot, hash, name)) {
        return {slot, false};
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

namespace {

// Whether each byte of the ANSI code page stands for a character of its own, so that names
// compare alike as bytes and as text.
bool AnsiBytesAreDistinct() {
  static const bool distinct = [] {
    std::array<char16_t, 256> characters = AnsiCharacters();
    std::sort(characters.begin(), characters.end());
    return std::adjacent_find(characters.begin(), characters.end()) == characters.end();
  }();
  return distinct;
}

// Whether data in bytes that may hold markup: a reference or CDATA markers.
bool MayHoldMarkup(std::string_view value) {
  return value.find('&') != std::string_view::npos ||
         value.find(kCdataStartIn<char>.View()) != std::string_view::npos ||
         value.find(kCdataEndIn<char>.View()) != std::string_view::npos;
}

}  // namespace

PlaceholderValues::PlaceholderValues(const std::u16string& dataText, const SettingsSource& settings,
                                     TodaysDate todaysDate, bool decodeXml)
    : settings_(settings), todaysDate_(std::move(todaysDate)), decodeXml_(decodeXml) {
  IndexText(dataText);
}

PlaceholderValues::PlaceholderValues(const TemplateText& data, const SettingsSource& settings,
                                     TodaysDate todaysDate, bool decodeXml)
    : settings_(settings), todaysDate_(std::move(todaysDate)), decodeXml_(decodeXml) {
  if (data.inUnits) {
    IndexText(data.units);
    return;
  }
  const bool keptAsBytes =
      !decodeXml_ && (data.encoding != TextEncoding::kAnsi || AnsiBytesAreDistinct());
  if (!keptAsBytes) {
    decoded_ = data.Decoded();
    IndexText(decoded_);
    return;
  }
  bytes_ = &data;
  byteTags_ = std::make_unique<TagIndex<char>>(data.bytes);
  hasVariables_ = byteTags_->any;
}

PlaceholderValues::~PlaceholderValues() = default;

void PlaceholderValues::IndexText(std::u16string_view text) {
  if (decodeXml_) {
    unitTags_ = std::make_unique<TagIndex<char16_t>>(std::u16string_view());
    unitTags_->text = text;
    IndexDecoded(text);
    hasVariables_ = !decodedValues_.empty();
    return;
  }
  unitTags_ = std::make_unique<TagIndex<char16_t>>(text);
  hasVariables_ = unitTags_->any;
}

// Read as XML: one walk that skips comments, processing instructions and CDATA sections
// outside the values, and takes each tag's value up to the first "</" outside CDATA.
void PlaceholderValues::IndexDecoded(std::u16string_view text) {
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
      decodedRepeated_.emplace(std::move(name));
    }
    // Tags may begin inside this tag's name or value, as the plain search finds them.
    ++at;
  }
}

// The name as the data's bytes write it; nothing when no name of the data can be it.
std::optional<std::string> PlaceholderValues::NameInBytes(const std::u16string& name) const {
  if (bytes_->encoding == TextEncoding::kAnsi) {
    return EncodeAnsi(name);
  }
  std::string utf8 = Utf16ToUtf8(name);
  // Valid UTF-8 data holds no unpaired surrogate.
  if (HasSurrogate(name) && DecodeUtf8Strict(utf8) != name) {
    return std::nullopt;
  }
  return utf8;
}

XmlValueNotes PlaceholderValues::NotesFor(const std::u16string& name) const {
  XmlValueNotes notes;
  if (decodeXml_) {
    notes.repeated = decodedRepeated_.contains(name);
    return notes;
  }
  if (bytes_ != nullptr) {
    const std::optional<std::string> key = NameInBytes(name);
    if (!key) {
      return notes;
    }
    notes.repeated = byteTags_->Repeated(*key);
    notes.inComment = byteTags_->Commented(*key);
    const std::string_view value = byteTags_->ValueOf(*key);
    notes.markupAsWritten = MayHoldMarkup(value) && HoldsMarkup(bytes_->Decoded(value));
    return notes;
  }
  notes.repeated = unitTags_->Repeated(name);
  notes.inComment = unitTags_->Commented(name);
  notes.markupAsWritten = HoldsMarkup(unitTags_->ValueOf(name));
  return notes;
}

std::u16string PlaceholderValues::XmlValueOf(const std::u16string& name) const {
  if (bytes_ != nullptr) {
    const std::optional<std::string> key = NameInBytes(name);
    return key ? bytes_->Decoded(byteTags_->ValueOf(*key)) : std::u16string();
  }
  if (!decodeXml_) {
    return std::u16string(unitTags_->ValueOf(name));
  }
  if (name.find(kTagEnd) != std::u16string::npos) {
    return DecodeXmlReferences(DirectValue(unitTags_->text, std::u16string_view(name)));
  }
  const auto found = decodedValues_.find(name);
  return found == decodedValues_.end() ? std::u16string() : found->second;
}

PlaceholderValue PlaceholderValues::Find(const std::u16string& name) const {
  if (std::u16string value = XmlValueOf(name); !value.empty()) {
    return {std::move(value), ValueSource::Xml};
  }
  if (name == u"DagensDato" && !todaysDate_.Text().empty()) {
    return {todaysDate_.Text(), ValueSource::TodaysDate};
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
