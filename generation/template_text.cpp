#include "generation/template_text.h"

#include <array>
#include <utility>

#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// The UTF-8 bytes of each byte of a single-byte code page.
struct AnsiAsUtf8 {
  std::array<char, 3> bytes[256];
  std::uint8_t sizes[256];
};

const AnsiAsUtf8& AnsiUtf8Table() {
  static const AnsiAsUtf8 table = [] {
    AnsiAsUtf8 built{};
    const auto& characters = AnsiCharacters();
    for (std::size_t b = 0; b < 256; ++b) {
      const std::string utf8 = Utf16ToUtf8(std::u16string_view(&characters[b], 1));
      built.sizes[b] = static_cast<std::uint8_t>(utf8.size());
      for (std::size_t k = 0; k < utf8.size(); ++k) {
        built.bytes[b][k] = utf8[k];
      }
    }
    return built;
  }();
  return table;
}

bool IsUtf8(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8WithMark || encoding == TextEncoding::kUtf8WithoutMark;
}

}  // namespace

std::u16string TemplateText::Decoded() const {
  return inUnits ? units : Decoded(bytes);
}

std::u16string TemplateText::Decoded(std::string_view piece) const {
  return IsUtf8(encoding) ? DecodeUtf8Strict(piece).value_or(u"") : DecodeAnsi(piece);
}

std::uint64_t TemplateText::Utf8Size(std::string_view piece) const {
  if (IsUtf8(encoding)) {
    return piece.size();
  }
  const AnsiAsUtf8& table = AnsiUtf8Table();
  std::uint64_t size = 0;
  for (const char byte : piece) {
    size += table.sizes[static_cast<unsigned char>(byte)];
  }
  return size;
}

void TemplateText::AppendUtf8(std::string& out, std::string_view piece) const {
  if (IsUtf8(encoding)) {
    out.append(piece);
    return;
  }
  const AnsiAsUtf8& table = AnsiUtf8Table();
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t ascii = AsciiPrefixLength(piece.substr(i));
    out.append(piece.substr(i, ascii));
    i += ascii;
    for (; i < piece.size() && static_cast<unsigned char>(piece[i]) >= 0x80; ++i) {
      const auto b = static_cast<unsigned char>(piece[i]);
      out.append(table.bytes[b].data(), table.sizes[b]);
    }
  }
}

bool TemplateText::HoldsNonAscii(std::string_view piece) {
  return !IsAscii(piece);
}

TemplateText TemplateFromFileBytes(std::string bytes) {
  TemplateText text;
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) {
    if (!IsUtf8Strict(view.substr(3))) {
      throw EEncodingError(
          u"No mapping for the Unicode character exists in the target multi-byte code page");
    }
    text.encoding = TextEncoding::kUtf8WithMark;
    bytes.erase(0, 3);
    text.bytes = std::move(bytes);
    return text;
  }
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    DecodedText decoded = DecodeFileText(bytes);
    return TemplateFromText(std::move(decoded.text), decoded.encoding);
  }
  // As ReadTextFile: valid UTF-8 with a byte from 0x80 up is UTF-8, anything else ANSI.
  if (!IsAscii(view) && IsUtf8Strict(view)) {
    text.encoding = TextEncoding::kUtf8WithoutMark;
  } else if (!AnsiIsSingleByte()) {
    return TemplateFromText(DecodeAnsi(view), TextEncoding::kAnsi);
  }
  text.bytes = std::move(bytes);
  return text;
}

TemplateText TemplateFromText(std::u16string text, TextEncoding encoding) {
  TemplateText made;
  made.encoding = encoding;
  made.inUnits = true;
  made.units = std::move(text);
  return made;
}

}  // namespace tandrel
