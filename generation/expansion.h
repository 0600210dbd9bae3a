// Filling the placeholders of a template text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/placeholder_lookup_function.h"
#include "generation/template_text.h"

namespace tandrel {

// How the filled text is written.
enum class FilledEncoding {
  kUtf8,      // UTF-8 without a byte-order mark
  kTemplate,  // the template's own encoding, its byte-order mark first
};

// What the walk over a well-formed template learnt of the names it asked for, one entry for
// each name asked, in the order of asking.
struct TemplateScan {
  // Counts and lines in 32 bits: a template within the bound has fewer units.
  struct Ask {
    bool first = true;        // the first ask of its name, letter case aside
    std::uint32_t count = 0;  // the name's placeholders in the template, letter case aside
    std::uint32_t line = 0;   // the line of the first of them; 0 when the template has none
  };
  std::vector<Ask> asks;
  std::size_t unclosedLine = 0;  // 0 when every "[" of the template has a "]" after it
};

// A template with its placeholders filled, pass by pass: each pass takes the first "[" and
// the first "]" after it, asks for the name between them once and replaces every occurrence
// of the bracketed name in the whole text, letter case aside. A "[" with no "]" after it
// ends the passes. A placeholder met inside text that its own value brought in, directly or
// through other values, raises EPlaceholderLoop; a text that would grow beyond the bound
// (1 GiB of UTF-8) raises EPrinterFileTooLarge.
//
// The result, the failures and the names asked, in their order, are those of the loop
// written out pass by pass (ExpandPlaceholdersReference); the work grows with the sizes of
// the template, the values and the result, not with the number of passes. Every value is
// asked for when the filling is made; the text itself is only made when it is written, in
// pieces, so that it is never held whole.
class Filling {
 public:
  // The template must stay as it is while the filling is in use.
  Filling(const TemplateText& templateText, const PlaceholderLookup& lookup,
          std::uint64_t maxBytes);
  Filling(Filling&&) noexcept;
  Filling& operator=(Filling&&) noexcept;
  ~Filling();

  // The names asked for, once, when the filling has counted them on its way (a template
  // where every "[" meets its "]" before the next "[" and well-formed values); else nothing.
  std::optional<TemplateScan> TakeTemplateScan() const;

  // Whether the filled text holds a character from U+0080 up.
  bool HoldsNonAscii() const;
  // Whether a "[" stands in the filled text: one the passes left open.
  bool LeavesOpenBracket() const;

  // The size of the pieces the filled text is handed on in.
  static constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

  // Hands the filled text on in pieces of about pieceBytes. Under kTemplate a value
  // character that the template's encoding cannot hold raises EConvertError.
  void Write(FilledEncoding encoding, const std::function<void(std::string_view)>& handOn,
             std::size_t pieceBytes = kPieceBytes) const;
  // The filled text whole, as UTF-16 or as UTF-8.
  std::u16string Text() const;
  std::string Utf8() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The filled text of a template given as text.
std::u16string ExpandPlaceholders(const std::u16string& templateText,
                                  const PlaceholderLookup& lookup);

// The same result as UTF-8, exactly Utf16ToUtf8 of ExpandPlaceholders' result: the printer
// file.
std::string ExpandPlaceholdersToUtf8(const std::u16string& templateText,
                                     const PlaceholderLookup& lookup);

// ExpandPlaceholders with another bound than kMaxExpandedBytes (the message stays), so that
// tests can reach it with small texts.
std::u16string ExpandPlaceholdersWithin(const std::u16string& templateText,
                                        const PlaceholderLookup& lookup, std::uint64_t maxBytes);
std::string ExpandPlaceholdersToUtf8Within(const std::u16string& templateText,
                                           const PlaceholderLookup& lookup, std::uint64_t maxBytes);

}  // namespace tandrel
