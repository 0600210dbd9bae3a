// The text of an INI file as lines: finding a value and changing one line, so that a write
// leaves every other line of the file exactly as it was. Pure: no file is touched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The value as it is stored: up to its first line break (CR or LF), so that no value can
// add lines to the file.
std::u16string ValueUpToLineBreak(std::u16string_view value);

enum class IniEncoding {
  kUtf8,          // also every file of plain ASCII
  kUtf8WithMark,  // EF BB BF
  kUtf16Le,       // FF FE
  kUtf16Be,       // FE FF
  kWindows1252,   // bytes that are not valid UTF-8
};

class IniDocument {
 public:
  // An empty document: a new file, UTF-8 without a mark, lines ending in CR LF.
  IniDocument() = default;
  // The file's bytes: the encoding is told by the byte-order mark, else UTF-8 when the
  // bytes are valid UTF-8, else Windows-1252.
  explicit IniDocument(std::string_view bytes);

  IniEncoding Encoding() const noexcept { return encoding_; }

  // The value of the first key of that name in the first section of that name, names
  // compared letter case aside and without the white space around them; the value without
  // the white space around it, quotes kept. Names and values end at a NUL. Nothing when the
  // section or the key is missing, or when the key's first line has no "=".
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;

  // What a read of the key gives: the found value without one pair of matching quotes
  // around it, else the default; cut to 2047 characters. An empty key finds a line with
  // nothing before its equals sign.
  std::u16string Read(std::u16string_view section, std::u16string_view key,
                      std::u16string_view defaultValue) const;

  // The names of the sections in the order they stand, each as often as it stands.
  std::vector<std::u16string> SectionNames() const;
  // The names of the keys of the first section of that name, in the order they stand.
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;

  // Sets the key's value (taken up to its first line break): rewrites the key's line as
  // Name=value, else adds Key=value after the last non-blank line of the section, else
  // appends the section and the key at the end. No other line changes.
  void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  // The document as file bytes in its encoding, with its mark. A Windows-1252 document that
  // has come to hold a character outside that code page is written as UTF-8 without a
  // mark instead, which keeps every character of the other lines.
  std::string Bytes() const;

 private:
  struct Line {
    std::u16string text;       // without its line break
    std::u16string lineBreak;  // CR LF, LF, CR or nothing (only the last line)
    // The line's bytes in the file, break included; nothing once the line has changed.
    std::optional<std::string> original;
  };

  // Index of the first section header of that name, or lines_.size().
  std::size_t FindSection(std::u16string_view section) const;
  // Index of the first key line of that name in the section opened at sectionLine, or
  // lines_.size().
  std::size_t FindKey(std::size_t sectionLine, std::u16string_view key) const;
  // Gives the last line a line break, when it has none.
  void EndLastLine();
  std::optional<std::string> Encode(IniEncoding encoding, bool keepOriginals) const;

  IniEncoding encoding_ = IniEncoding::kUtf8;
  std::u16string newline_ = u"\r\n";
  std::vector<Line> lines_;
};

}  // namespace tandrel
