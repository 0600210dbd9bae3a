// libFuzzer target: the expansion, and the expansion for any shape of brackets on its own,
// against the pass-by-pass loop. The input is a bound selector, then fields split by the
// byte FF: the template, then names and values in turn.
// Bytes below 0x20 stand for characters that matter to names and brackets; every other
// byte is the character of that code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "generation/expansion_any_shape.h"
#include "generation/expansion_outcome.h"
#include "generation/expansion_reference.h"
#include "generation/expansion_rules.h"
#include "platform/unicode.h"

namespace {

// Indexed by the byte itself, so it needs an entry for each value below 0x20. 0xD801 and 0xDC28 in
// a row form one surrogate pair; alone, or with 0xDC00 misplaced, they give text that is not valid
// UTF-16. The brackets occur twice, which makes them more frequent.
constexpr char16_t kSpecial[32] = {
    u'[', u']', u'a', u'A',      u'\u0131', u'I',  u'i', u'\u00f8', u'\u00d8', u'\u00df', u'\u1e9e',
    u'"', u'>', u'<', u'/',      u'\r',     u'\n', u' ', 0xD801,    0xDC28,    0xDC00,    u'\u20ac',
    u'K', u'k', u'e', u'\u00e9', u'\u00c9', u'[',  u']', u'b',      u'B',      u'x',
};

std::u16string Characters(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += data[i] < 0x20 ? kSpecial[data[i]] : static_cast<char16_t>(data[i]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the bound: 6 % 4 is 2, which gives 8192.
  const std::uint64_t bounds[] = {32, 512, 8192, 1u << 16};
  const std::uint64_t maxBytes = bounds[data[0] % 4];
  std::vector<std::u16string> fields;
  std::size_t start = 1;
  // Runs one step past the last byte so that the end of the input closes the last field. There is
  // thus at least one field, empty if need be, and fields[0] below exists even for an input of one
  // byte.
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == 0xFF) {
      fields.push_back(Characters(data + start, i - start));
      start = i + 1;
    }
  }
  std::map<std::u16string, std::u16string> values;
  // A last name without a value is dropped. When a name occurs twice, emplace keeps the first
  // value.
  for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
    values.emplace(fields[i], fields[i + 1]);
  }
  const auto reference = tandrel::test::Outcome(
      [](std::u16string mal, const tandrel::PlaceholderLookup& lookup, std::uint64_t bound) {
        return tandrel::ExpandPlaceholdersReference(std::move(mal), lookup, bound);
      },
      fields[0], values, maxBytes);
  const auto engine =
      tandrel::test::Outcome(tandrel::ExpandPlaceholdersWithin, fields[0], values, maxBytes);
  const auto anyShape = tandrel::test::Outcome(
      [](const std::u16string& mal, const tandrel::PlaceholderLookup& lookup, std::uint64_t bound) {
        return tandrel::ExpandAnyShape(mal, lookup, bound);
      },
      fields[0], values, maxBytes);
  const auto referenceUtf8 =
      tandrel::test::Outcome(tandrel::test::ReferenceUtf8, fields[0], values, maxBytes);
  // The UTF-8 and streamed forms are held against the reference's UTF-8 outcome, not its UTF-16
  // one. If just one of those differs, the three outcomes printed below agree with each other.
  if (engine != reference || anyShape != reference ||
      tandrel::test::Outcome(tandrel::test::ExpansionUtf8, fields[0], values, maxBytes) !=
          referenceUtf8 ||
      tandrel::test::Outcome(tandrel::test::StreamedFromUtf8, fields[0], values, maxBytes) !=
          referenceUtf8 ||
      tandrel::test::Outcome(tandrel::test::StreamedFromAnsi, fields[0], values, maxBytes) !=
          referenceUtf8) {
    std::fprintf(stderr,
                 "loop:      %s %s (%zu lookups)\nexpansion: %s %s (%zu lookups)\n"
                 "any shape: %s %s (%zu lookups)\n",
                 reference.failure.c_str(), tandrel::Utf16ToUtf8(reference.text).c_str(),
                 reference.asked.size(), engine.failure.c_str(),
                 tandrel::Utf16ToUtf8(engine.text).c_str(), engine.asked.size(),
                 anyShape.failure.c_str(), tandrel::Utf16ToUtf8(anyShape.text).c_str(),
                 anyShape.asked.size());
    // libFuzzer takes the abort as a crash and keeps the input that led to it.
    std::abort();
  }
  return 0;
}
