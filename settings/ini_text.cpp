#include "settings/ini_text.h"

#include "platform/text_case.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Room for 2048 characters with the terminating null, as the profile functions read.
constexpr std::size_t kMaxValueLength = 2047;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

template <typename Char>
constexpr Char kLineBreaks[] = {Char('\r'), Char('\n'), Char(0)};

// The white space trimmed around names and values: blank, tab, the other ASCII white space
// and Ctrl-Z, which old editors left at the end of a file. Windows documents none of this;
// these are the characters that Wine's profile functions trim.
bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\x1A';
}

std::u16string_view TrimSpace(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// A name or a value ends at a NUL character inside it, as it does for the profile functions,
// which keep each as a null-terminated string (so Wine does; Windows documents nothing).
std::u16string_view UpToNul(std::u16string_view text) {
  return text.substr(0, text.find(u'\0'));
}

enum class LineKind { kBlank, kComment, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kBlank;
  std::u16string_view name;                  // of a section or a key
  std::optional<std::u16string_view> value;  // of a key; none for a line without "="
};

// What a line of the file is. A line that is neither blank, a comment nor a section header
// is a key: the name before its first "=" and the value after it; a line without "=" is a
// key with no value, which a read takes for the key all the same and answers with the
// default, as Wine's profile functions do.
ParsedLine ParseLine(std::u16string_view text) {
  const std::u16string_view line = TrimSpace(text);
  if (line.empty()) {
    return {LineKind::kBlank, {}, {}};
  }
  if (line.front() == u';') {
    return {LineKind::kComment, {}, {}};
  }
  if (line.front() == u'[') {
    const std::size_t close = line.rfind(u']');
    if (close != std::u16string_view::npos) {
      return {LineKind::kSection, UpToNul(TrimSpace(line.substr(1, close - 1))), {}};
    }
  }
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) {
    return {LineKind::kKey, UpToNul(line), std::nullopt};
  }
  return {LineKind::kKey, UpToNul(TrimSpace(line.substr(0, equals))),
          UpToNul(TrimSpace(line.substr(equals + 1)))};
}

std::string_view Mark(IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kUtf8WithMark:
      return kUtf8Mark;
    case IniEncoding::kUtf16Le:
      return kUtf16LeMark;
    case IniEncoding::kUtf16Be:
      return kUtf16BeMark;
    case IniEncoding::kUtf8:
    case IniEncoding::kWindows1252:
      break;
  }
  return {};
}

std::optional<std::string> EncodeText(IniEncoding encoding, std::u16string_view text) {
  switch (encoding) {
    case IniEncoding::kUtf16Le:
      return EncodeUtf16(text, false);
    case IniEncoding::kUtf16Be:
      return EncodeUtf16(text, true);
    case IniEncoding::kWindows1252:
      return EncodeWindows1252(text);
    case IniEncoding::kUtf8:
    case IniEncoding::kUtf8WithMark:
      break;
  }
  return Utf16ToUtf8(text);
}

// Calls add(content, lineBreak) for every line of the text. A line ends at LF, at CR LF or
// at a CR alone, as the profile functions end it. An empty rest after the last break is no
// line.
template <typename Char, typename Add>
void SplitLines(std::basic_string_view<Char> text, Add add) {
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(std::basic_string_view<Char>(kLineBreaks<Char>));
    if (end == std::basic_string_view<Char>::npos) {
      add(text, text.substr(text.size()));
      return;
    }
    const bool crLf =
        text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n');
    const std::size_t next = end + (crLf ? 2 : 1);
    add(text.substr(0, end), text.substr(end, next - end));
    text.remove_prefix(next);
  }
}

std::u16string Joined(std::u16string_view first, std::u16string_view second,
                      std::u16string_view third) {
  std::u16string text;
  text.reserve(first.size() + second.size() + third.size());
  text.append(first).append(second).append(third);
  return text;
}

std::u16string BreakText(std::string_view lineBreak) {
  return std::u16string(lineBreak.begin(), lineBreak.end());
}

}  // namespace

std::u16string ValueUpToLineBreak(std::u16string_view value) {
  return std::u16string(value.substr(0, value.find_first_of(u"\r\n")));
}

IniDocument::IniDocument(std::string_view bytes) {
  std::string_view body = bytes;
  if (bytes.starts_with(kUtf8Mark)) {
    encoding_ = IniEncoding::kUtf8WithMark;
    body.remove_prefix(kUtf8Mark.size());
  } else if (bytes.starts_with(kUtf16LeMark)) {
    encoding_ = IniEncoding::kUtf16Le;
    body.remove_prefix(kUtf16LeMark.size());
  } else if (bytes.starts_with(kUtf16BeMark)) {
    encoding_ = IniEncoding::kUtf16Be;
    body.remove_prefix(kUtf16BeMark.size());
  } else if (!DecodeUtf8Strict(bytes)) {
    encoding_ = IniEncoding::kWindows1252;
  }

  if (encoding_ == IniEncoding::kUtf16Le || encoding_ == IniEncoding::kUtf16Be) {
    const bool bigEndian = encoding_ == IniEncoding::kUtf16Be;
    const std::u16string text = DecodeUtf16(body, bigEndian);
    SplitLines(
        std::u16string_view(text), [&](std::u16string_view content, std::u16string_view lineBreak) {
          std::u16string whole(content);
          whole += lineBreak;
          lines_.push_back(
              {std::u16string(content), std::u16string(lineBreak), EncodeUtf16(whole, bigEndian)});
        });
  } else {
    // Each line is decoded on its own and keeps its own bytes, so that bytes which are not
    // valid in a file marked as UTF-8 still come back unchanged.
    const bool ansi = encoding_ == IniEncoding::kWindows1252;
    SplitLines(body, [&](std::string_view content, std::string_view lineBreak) {
      std::string whole(content);
      whole += lineBreak;
      lines_.push_back({ansi ? DecodeWindows1252(content) : Utf8ToUtf16(content),
                        BreakText(lineBreak), std::move(whole)});
    });
  }

  for (const Line& line : lines_) {
    if (!line.lineBreak.empty()) {
      newline_ = line.lineBreak;
      break;
    }
  }
}

std::size_t IniDocument::FindSection(std::u16string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine line = ParseLine(lines_[i].text);
    if (line.kind == LineKind::kSection && SameTextIgnoringCase(line.name, section)) {
      return i;
    }
  }
  return lines_.size();
}

std::vector<std::u16string> IniDocument::SectionNames() const {
  std::vector<std::u16string> names;
  for (const auto& text : lines_) {
    if (const ParsedLine line = ParseLine(text.text); line.kind == LineKind::kSection) {
      names.emplace_back(line.name);
    }
  }
  return names;
}

std::vector<std::u16string> IniDocument::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> names;
  for (std::size_t i = FindSection(TrimSpace(section)) + 1; i < lines_.size(); ++i) {
    const ParsedLine line = ParseLine(lines_[i].text);
    if (line.kind == LineKind::kSection) {
      break;
    }
    if (line.kind == LineKind::kKey) {
      names.emplace_back(line.name);
    }
  }
  return names;
}

std::size_t IniDocument::FindKey(std::size_t sectionLine, std::u16string_view key) const {
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    const ParsedLine line = ParseLine(lines_[i].text);
    if (line.kind == LineKind::kSection) {
      break;
    }
    if (line.kind == LineKind::kKey && SameTextIgnoringCase(line.name, key)) {
      return i;
    }
  }
  return lines_.size();
}

std::optional<std::u16string> IniDocument::Find(std::u16string_view section,
                                                std::u16string_view key) const {
  const std::size_t sectionLine = FindSection(TrimSpace(section));
  if (sectionLine == lines_.size()) {
    return std::nullopt;
  }
  const std::size_t keyLine = FindKey(sectionLine, TrimSpace(key));
  if (keyLine == lines_.size()) {
    return std::nullopt;
  }
  const std::optional<std::u16string_view> value = ParseLine(lines_[keyLine].text).value;
  if (!value) {
    return std::nullopt;
  }
  return std::u16string(*value);
}

std::u16string IniDocument::Read(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view defaultValue) const {
  const std::optional<std::u16string> found = Find(section, key);
  std::u16string_view value = found ? std::u16string_view(*found) : defaultValue;
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::u16string(value.substr(0, kMaxValueLength));
}

void IniDocument::EndLastLine() {
  if (lines_.empty() || !lines_.back().lineBreak.empty()) {
    return;
  }
  Line& last = lines_.back();
  last.lineBreak = newline_;
  if (last.original) {
    *last.original += EncodeText(encoding_, newline_).value();
  }
}

void IniDocument::Write(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
  const std::u16string_view sectionName = TrimSpace(section);
  const std::u16string_view keyName = TrimSpace(key);
  const std::u16string stored = ValueUpToLineBreak(value);

  const std::size_t sectionLine = FindSection(sectionName);
  if (sectionLine == lines_.size()) {
    EndLastLine();
    lines_.push_back({Joined(u"[", sectionName, u"]"), newline_, std::nullopt});
    lines_.push_back({Joined(keyName, u"=", stored), newline_, std::nullopt});
    return;
  }

  const std::size_t keyLine = FindKey(sectionLine, keyName);
  if (keyLine < lines_.size()) {
    Line& line = lines_[keyLine];
    line.text = Joined(ParseLine(line.text).name, u"=", stored);
    line.original.reset();
    return;
  }

  std::size_t lastLine = sectionLine;
  for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
    const LineKind kind = ParseLine(lines_[i].text).kind;
    if (kind == LineKind::kSection) {
      break;
    }
    if (kind != LineKind::kBlank) {
      lastLine = i;
    }
  }
  if (lastLine + 1 == lines_.size()) {
    EndLastLine();
  }
  const auto at = lines_.begin() + static_cast<std::ptrdiff_t>(lastLine + 1);
  lines_.insert(at, {Joined(keyName, u"=", stored), newline_, std::nullopt});
}

std::optional<std::string> IniDocument::Encode(IniEncoding encoding, bool keepOriginals) const {
  std::string bytes(Mark(encoding));
  for (const Line& line : lines_) {
    if (keepOriginals && line.original) {
      bytes += *line.original;
      continue;
    }
    std::optional<std::string> encoded = EncodeText(encoding, line.text + line.lineBreak);
    if (!encoded) {
      return std::nullopt;
    }
    bytes += *encoded;
  }
  return bytes;
}

std::string IniDocument::Bytes() const {
  if (std::optional<std::string> bytes = Encode(encoding_, true)) {
    return *std::move(bytes);
  }
  // Only Windows-1252 can fail to hold a character; UTF-8 holds every one, and every line
  // read from a Windows-1252 file comes back with the same characters.
  return Encode(IniEncoding::kUtf8, false).value();
}

}  // namespace tandrel
