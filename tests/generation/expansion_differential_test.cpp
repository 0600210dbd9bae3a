// The expansion against the pass-by-pass loop on generated templates and values.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generation/expansion_outcome.h"
#include "generation/expansion_reference.h"
#include "generation/expansion_rules.h"

namespace tandrel {
namespace {

// Spellings that meet letter case, sizes that differ in UTF-8 for one name (dotless i and
// I), letters outside the basic plane, and the characters that matter to the XML tag.
const std::u16string kNames[] = {
    u"A",        u"a",        u"B",      u"b",          u"Kunde",     u"KUNDE",      u"kunde",
    u"R\u00f8r", u"R\u00d8R", u"\u0131", u"I",          u"i",         u"\u00df",     u"\u1e9e",
    u"",         u"a\"b",     u"x\">y",  u"<v",         u"Ku\r\nnde", u"\U00010428", u"\U00010400",
    u"\xD800",   u"C",        u"c",      u"DagensDato",
};
// Only generated where the shape may break: names that hold "[".
const std::u16string kBracketNames[] = {u"[A", u"[", u"a[b"};
// Lone surrogates pair up when a placeholder between them is filled.
const std::u16string kLiterals[] = {u"x",  u" ",      u"\r\n",       u"\u00f8", u"\"",     u">",
                                    u"</", u"\u20ac", u"\U0001F600", u"\xD800", u"\xDC00", u"yz"};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {
    wellFormed_ = Below(4) != 0;
    acyclic_ = Below(2) == 0;
  }

  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

  std::size_t NameIndex(std::size_t after) {
    const std::size_t count = std::size(kNames);
    if (acyclic_ && after + 1 < count && Below(8) != 0) {
      return after + 1 + Below(static_cast<std::uint32_t>(count - after - 1));
    }
    return Below(static_cast<std::uint32_t>(count));
  }

  // A text of a few pieces; placeholders in a value of name `owner` lean towards later
  // names, so that most values end instead of leading back to themselves.
  std::u16string Text(std::size_t owner, std::uint32_t maxPieces) {
    std::u16string text;
    const std::uint32_t pieces = Below(maxPieces + 1);
    for (std::uint32_t i = 0; i < pieces; ++i) {
      const std::uint32_t kind = Below(20);
      if (kind < 9) {
        text += u"[" + kNames[NameIndex(owner)] + u"]";
      } else if (kind < 16) {
        text += kLiterals[Below(std::size(kLiterals))];
      } else if (kind < 18) {
        text += u"]";
      } else if (!wellFormed_) {
        text += kind == 18 ? u"[" : u"[" + kBracketNames[Below(std::size(kBracketNames))] + u"]";
      }
    }
    return text;
  }

  std::map<std::u16string, std::u16string> Values() {
    std::map<std::u16string, std::u16string> values;
    for (std::size_t n = 0; n < std::size(kNames); ++n) {
      if (Below(5) != 0) {
        values[kNames[n]] = Text(n, 4);
      }
    }
    if (!wellFormed_) {
      for (const auto& name : kBracketNames) {
        values[name] = Text(0, 3);
      }
    }
    return values;
  }

  std::uint64_t MaxBytes() {
    const std::uint64_t bounds[] = {0, 16, 64, 256, 4096, 1u << 16};
    return bounds[Below(std::size(bounds))];
  }

 private:
  std::mt19937 random_;
  bool wellFormed_;
  bool acyclic_;
};

std::string Show(const std::u16string& text) {
  std::string shown;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return shown;
}

TEST(ExpandPlaceholders, GivesTheLoopsResultFailureAndLookupsOnGeneratedInput) {
  const test::ExpansionFunction engine = ExpandPlaceholdersWithin;
  const test::ExpansionFunction reference = [](std::u16string mal, const PlaceholderLookup& lookup,
                                               std::uint64_t maxBytes) {
    return ExpandPlaceholdersReference(std::move(mal), lookup, maxBytes);
  };
  std::map<std::string, int> seen;
  for (std::uint32_t seed = 1; seed <= 20000; ++seed) {
    Generator generate(seed);
    const std::u16string mal = generate.Text(0, 8);
    const auto values = generate.Values();
    const std::uint64_t maxBytes = generate.MaxBytes();
    const auto expected = test::Outcome(reference, mal, values, maxBytes);
    auto actual = test::Outcome(engine, mal, values, maxBytes);
    // The printer file's bytes, made straight from the template, are the loop's in UTF-8.
    if (actual == expected && test::Outcome(test::ExpansionUtf8, mal, values, maxBytes) !=
                                  test::Outcome(test::ReferenceUtf8, mal, values, maxBytes)) {
      actual.failure += " (in UTF-8)";
    }
    if (actual != expected) {
      std::string shownValues;
      for (const auto& [name, value] : values) {
        shownValues += "  [" + Show(name) + "] = " + Show(value) + "\n";
      }
      ADD_FAILURE() << "seed " << seed << ", bound " << maxBytes << "\ntemplate: " << Show(mal)
                    << "\nvalues:\n"
                    << shownValues << "loop: " << expected.failure << " " << Show(expected.text)
                    << " after " << expected.asked.size()
                    << " lookups\nexpansion: " << actual.failure << " " << Show(actual.text)
                    << " after " << actual.asked.size() << " lookups";
      break;
    }
    ++seen[expected.failure];
    seen["lookups"] += static_cast<int>(expected.asked.size()) > 3 ? 1 : 0;
  }
  // The generated input reaches every outcome, and many with several passes.
  EXPECT_GT(seen[""], 2000);
  EXPECT_GT(seen["EPlaceholderLoop"], 500);
  EXPECT_GT(seen["EPrinterFileTooLarge"], 500);
  EXPECT_GT(seen["lookups"], 2000);
}

}  // namespace
}  // namespace tandrel
