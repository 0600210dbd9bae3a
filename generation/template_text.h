// A template as its file holds it. Where "[" and "]" are single bytes (UTF-8, and a
// single-byte ANSI code page) the bytes themselves are kept and scanned, so that a long
// template is held once, at its own size, and its text outside the placeholders is copied
// to the printer file as it stands. Other templates are kept as UTF-16 code units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace tandrel {

struct TemplateText {
  TextEncoding encoding = TextEncoding::kAnsi;
  bool inUnits = false;  // the template is in units; otherwise in bytes
  std::string bytes;     // the file's bytes after its byte-order mark
  std::u16string units;  // UTF-16 files, and a code page of more than one byte per character
  // Every byte is below 0x80, as found when the file was read: the bytes are their own
  // UTF-8 and their own text, one unit each. False when it was not looked at.
  bool asciiOnly = false;

  // The text as ReadTextFile decodes it.
  std::u16string Decoded() const;

  // A piece of the bytes, decoded.
  std::u16string Decoded(std::string_view piece) const;
  // The size of a piece of the bytes in UTF-8.
  std::uint64_t Utf8Size(std::string_view piece) const;
  // A piece of the bytes appended as UTF-8.
  void AppendUtf8(std::string& out, std::string_view piece) const;
};

// Counts the lines that a text passes from one position to another, the positions asked in
// order: a line feed, or a carriage return not followed by one, ends a line.
template <typename Unit>
class LineCounter {
 public:
  explicit LineCounter(std::basic_string_view<Unit> text) : text_(text) {}

  std::size_t LineAt(std::size_t position) {
    for (; at_ < position; ++at_) {
      if (text_[at_] == Unit('\n') ||
          (text_[at_] == Unit('\r') && (at_ + 1 >= text_.size() || text_[at_ + 1] != Unit('\n')))) {
        ++line_;
      }
    }
    return line_;
  }

 private:
  std::basic_string_view<Unit> text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

// The template from its file's bytes, read by ReadTextFile's rules. Fails with
// EEncodingError as DecodeFileText does.
TemplateText TemplateFromFileBytes(std::string bytes);

// A template given as text, kept in units; it reads as if its file had the encoding.
TemplateText TemplateFromText(std::u16string text,
                              TextEncoding encoding = TextEncoding::kUtf8WithMark);

}  // namespace tandrel
