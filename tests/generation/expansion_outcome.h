// What an expansion gives a user: the text or the failure's message, and the names it asked
// for, in their order. Shared by the differential test and the fuzz target.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "generation/expansion.h"
#include "generation/expansion_reference.h"
#include "generation/expansion_rules.h"
#include "generation/template_text.h"
#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel::test {

struct ExpansionOutcome {
  std::u16string text;  // the result, or the failure's message
  std::string failure;  // the failure's class, empty on success
  std::vector<std::u16string> asked;

  bool operator==(const ExpansionOutcome&) const = default;
};

using ExpansionFunction =
    std::function<std::u16string(std::u16string, const PlaceholderLookup&, std::uint64_t)>;

// Bytes carried one to a code unit, so that a UTF-8 result fits an ExpansionOutcome.
inline std::u16string BytesAsUnits(const std::string& bytes) {
  std::u16string units;
  for (const char b : bytes) {
    units += static_cast<char16_t>(static_cast<unsigned char>(b));
  }
  return units;
}

// The loop's result in UTF-8, and the expansion's own way to it (as BytesAsUnits).
inline std::u16string ReferenceUtf8(std::u16string mal, const PlaceholderLookup& lookup,
                                    std::uint64_t maxBytes) {
  return BytesAsUnits(Utf16ToUtf8(ExpandPlaceholdersReference(std::move(mal), lookup, maxBytes)));
}
inline std::u16string ExpansionUtf8(const std::u16string& mal, const PlaceholderLookup& lookup,
                                    std::uint64_t maxBytes) {
  return BytesAsUnits(ExpandPlaceholdersToUtf8Within(mal, lookup, maxBytes));
}

// The printer file's way: the template scanned in the bytes of its file (UTF-8, or the ANSI
// code page where it holds every character; else in units), and the filled text handed on
// in pieces of a few bytes, so that values written earlier are written again from their
// pieces instead of copied. The ANSI bytes are marked as ASCII where they are, as a file
// read is; the UTF-8 ones are not, so that both ways through ASCII bytes are compared.
inline std::u16string Streamed(const TemplateText& text, const PlaceholderLookup& lookup,
                               std::uint64_t maxBytes) {
  std::string bytes;
  Filling(text, lookup, maxBytes)
      .Write(
          FilledEncoding::kUtf8, [&bytes](std::string_view piece) { bytes.append(piece); }, 7);
  return BytesAsUnits(bytes);
}
inline std::u16string StreamedFromUtf8(const std::u16string& mal, const PlaceholderLookup& lookup,
                                       std::uint64_t maxBytes) {
  if (HasSurrogate(mal)) {
    return Streamed(TemplateFromText(mal), lookup, maxBytes);
  }
  TemplateText text;
  text.encoding = TextEncoding::kUtf8WithoutMark;
  text.bytes = Utf16ToUtf8(mal);
  return Streamed(text, lookup, maxBytes);
}
inline std::u16string StreamedFromAnsi(const std::u16string& mal, const PlaceholderLookup& lookup,
                                       std::uint64_t maxBytes) {
  auto bytes = EncodeAnsi(mal);
  if (!bytes) {
    return Streamed(TemplateFromText(mal, TextEncoding::kAnsi), lookup, maxBytes);
  }
  TemplateText text;
  text.encoding = TextEncoding::kAnsi;
  text.bytes = std::move(*bytes);
  text.asciiOnly = IsAscii(text.bytes);
  return Streamed(text, lookup, maxBytes);
}

inline ExpansionOutcome Outcome(const ExpansionFunction& expand, const std::u16string& mal,
                                const std::map<std::u16string, std::u16string>& values,
                                std::uint64_t maxBytes) {
  ExpansionOutcome outcome;
  const PlaceholderLookup lookup = [&](const std::u16string& name) {
    outcome.asked.push_back(name);
    const auto found = values.find(name);
    return found == values.end() ? std::u16string() : found->second;
  };
  try {
    outcome.text = expand(mal, lookup, maxBytes);
  } catch (const EPlaceholderLoop& e) {
    outcome = {e.Message(), "EPlaceholderLoop", std::move(outcome.asked)};
  } catch (const EPrinterFileTooLarge& e) {
    outcome = {e.Message(), "EPrinterFileTooLarge", std::move(outcome.asked)};
  }
  return outcome;
}

}  // namespace tandrel::test
