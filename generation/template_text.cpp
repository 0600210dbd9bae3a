/*
 * Turns a template file's bytes into a TemplateText and gives its text back as UTF-16 or UTF-8.
 * TemplateFromFileBytes settles the encoding once and keeps either the bytes or decoded units; the
 * methods that take a piece go by encoding and asciiOnly alone, so they suit pieces of bytes, not
 * of units. ANSI pieces go through a table of each byte's UTF-8 form. Utf8Size counts what
 * AppendUtf8 writes, so the two must change together.
 */
#include "generation/template_text.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// The UTF-8 bytes of each byte of a single-byte code page.
struct AnsiAsUtf8 {
  // One UTF-16 unit takes at most three bytes in UTF-8, so three are enough for an entry.
  std::array<char, 3> bytes[256];
  std::uint8_t sizes[256];
};

// Built on the first call and then shared; the language makes that initialisation safe between
// threads.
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
  if (asciiOnly) {
    return std::u16string(piece.begin(), piece.end());
  }
  // A UTF-8 piece must hold whole characters: one cut inside a character fails the strict decoding
  // and comes back empty.
  return IsUtf8(encoding) ? DecodeUtf8Strict(piece).value_or(u"") : DecodeAnsi(piece);
}

std::uint64_t TemplateText::Utf8Size(std::string_view piece) const {
  if (asciiOnly || IsUtf8(encoding)) {
    return piece.size();
  }
  // ASCII, one byte each, is passed over in runs.
  std::uint64_t size = 0;
  // In Windows-1252, "a€" is the bytes 0x61 0x80: one byte from the ASCII run and three from the
  // table make 4.
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t ascii = AsciiPrefixLength(piece.substr(i));
    size += ascii;
    i += ascii;
    if (i < piece.size()) {
      const AnsiAsUtf8& table = AnsiUtf8Table();
      for (; i < piece.size() && static_cast<unsigned char>(piece[i]) >= 0x80; ++i) {
        size += table.sizes[static_cast<unsigned char>(piece[i])];
      }
    }
  }
  return size;
}

void TemplateText::AppendUtf8(std::string& out, std::string_view piece) const {
  if (asciiOnly || IsUtf8(encoding)) {
    out.append(piece);
    return;
  }
  const AnsiAsUtf8& table = AnsiUtf8Table();
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t ascii = AsciiPrefixLength(piece.substr(i));
    out.append(piece.substr(i, ascii));
    i += ascii;
    // Takes the run of bytes from 0x80 up, so that i moves on even where the ASCII prefix is
    // empty.
    for (; i < piece.size() && static_cast<unsigned char>(piece[i]) >= 0x80; ++i) {
      const auto b = static_cast<unsigned char>(piece[i]);
      out.append(table.bytes[b].data(), table.sizes[b]);
    }
  }
}

TemplateText TemplateFromFileBytes(std::string bytes) {
  // Bytes all below 0x80 hold no byte-order mark and are not UTF-8 beyond ASCII: they are
  // read in the ANSI code page, as FileEncoding reads them, without a second look.
  const bool asciiOnly = IsAscii(bytes);
  const std::optional<TextEncoding> encoding =
      asciiOnly ? TextEncoding::kAnsi : FileEncoding(bytes);
  if (!encoding) {
    ThrowInvalidUtf8();
  }
  const bool inBytes =
      IsUtf8(*encoding) || (*encoding == TextEncoding::kAnsi && AnsiIsSingleByte());
  // In a code page of several bytes per character, a second byte can equal "[" or "]", so a scan
  // of the bytes could mistake it for a bracket.
  if (!inBytes) {
    return TemplateFromText(DecodeFileText(bytes).text, *encoding);
  }
  TemplateText text;
  text.encoding = *encoding;
  text.asciiOnly = asciiOnly;
  // Removed only after FileEncoding has seen it; positions in text.bytes count from behind the
  // mark.
  bytes.erase(0, MarkLength(*encoding));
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
