// The expansion against the pass-by-pass loop on generated templates and values.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generation/expansion_any_shape.h"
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
// Only generated where the shape may break: names that hold "[", and names that a value
// ending in "[A" forms with the text "b]" after it.
const std::u16string kBracketNames[] = {u"[A", u"[", u"a[b", u"Ab", u"[Ab", u"A]b", u"a b"};
// Pieces that break the shape: stray "[" alone, nested, or left open at the end of a value
// for the text after the value to close ("[A" then "b]").
const std::u16string kStrayPieces[] = {u"[",    u"[A",    u"[a",    u"b]", u"B]",
                                       u"[[A]", u"[[A]]", u"[a[b]", u"[ ", u"[A b]"};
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
        text += kind == 18 ? kStrayPieces[Below(std::size(kStrayPieces))]
                           : u"[" + kBracketNames[Below(std::size(kBracketNames))] + u"]";
      }
    }
    return text;
  }

  std::map<std::u16string, std::u16string> Values(std::uint32_t pieces) {
    std::map<std::u16string, std::u16string> values;
    for (std::size_t n = 0; n < std::size(kNames); ++n) {
      if (Below(5) != 0) {
        values[kNames[n]] = Text(n, pieces);
      }
    }
    if (!wellFormed_) {
      for (const auto& name : kBracketNames) {
        values[name] = Text(0, pieces - 1);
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

// Whether a "[" of the text meets another "[" before its "]".
bool HasStrayBracket(const std::u16string& text) {
  bool open = false;
  for (const char16_t c : text) {
    if (c == u'[') {
      if (open) {
        return true;
      }
      open = true;
    } else if (c == u']') {
      open = false;
    }
  }
  return open;
}

// Template and values of up to `pieces` pieces each, from seeds first to last: the expansion,
// its UTF-8 and the expansion for any shape of brackets, each against the loop.
std::map<std::string, int> CompareWithTheLoop(std::uint32_t first, std::uint32_t last,
                                              std::uint32_t pieces) {
  const test::ExpansionFunction engine = ExpandPlaceholdersWithin;
  const test::ExpansionFunction anyShape = [](std::u16string mal, const PlaceholderLookup& lookup,
                                              std::uint64_t maxBytes) {
    return ExpandAnyShape(mal, lookup, maxBytes);
  };
  const test::ExpansionFunction reference = [](std::u16string mal, const PlaceholderLookup& lookup,
                                               std::uint64_t maxBytes) {
    return ExpandPlaceholdersReference(std::move(mal), lookup, maxBytes);
  };
  std::map<std::string, int> seen;
  for (std::uint32_t seed = first; seed <= last; ++seed) {
    Generator generate(seed);
    const std::u16string mal = generate.Text(0, 2 * pieces);
    const auto values = generate.Values(pieces);
    const std::uint64_t maxBytes = generate.MaxBytes();
    const auto expected = test::Outcome(reference, mal, values, maxBytes);
    auto actual = test::Outcome(engine, mal, values, maxBytes);
    // The printer file's bytes, made straight from the template, are the loop's in UTF-8.
    const auto expectedUtf8 = test::Outcome(test::ReferenceUtf8, mal, values, maxBytes);
    if (actual == expected &&
        test::Outcome(test::ExpansionUtf8, mal, values, maxBytes) != expectedUtf8) {
      actual.failure += " (in UTF-8)";
    }
    if (actual == expected &&
        test::Outcome(test::StreamedFromUtf8, mal, values, maxBytes) != expectedUtf8) {
      actual.failure += " (UTF-8 template as bytes, in pieces)";
    }
    if (actual == expected &&
        test::Outcome(test::StreamedFromAnsi, mal, values, maxBytes) != expectedUtf8) {
      actual.failure += " (ANSI template as bytes, in pieces)";
    }
    if (actual == expected) {
      actual = test::Outcome(anyShape, mal, values, maxBytes);
      if (actual != expected) {
        actual.failure += " (any shape)";
      }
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
    bool stray = HasStrayBracket(mal);
    for (const auto& [name, value] : values) {
      stray = stray || HasStrayBracket(value);
    }
    if (stray && expected.asked.size() > 3) {
      ++seen["stray"];
      // A "[" left in the result is one the loop met with no "]" after it.
      seen["stray open at the end"] += expected.text.find(u'[') != std::u16string::npos ? 1 : 0;
    }
  }
  return seen;
}

TEST(ExpandPlaceholders, GivesTheLoopsResultFailureAndLookupsOnGeneratedInput) {
  auto seen = CompareWithTheLoop(1, 20000, 4);
  // The generated input reaches every outcome, and many with several passes, stray brackets
  // among them.
  EXPECT_GT(seen[""], 2000);
  EXPECT_GT(seen["EPlaceholderLoop"], 500);
  EXPECT_GT(seen["EPrinterFileTooLarge"], 500);
  EXPECT_GT(seen["lookups"], 2000);
  EXPECT_GT(seen["stray"], 1000);
  EXPECT_GT(seen["stray open at the end"], 200);
}

// Longer texts, where stray "["s meet many placeholders and values in one group.
TEST(ExpandPlaceholders, GivesTheLoopsResultOnLongerTextsWithStrayBrackets) {
  auto seen = CompareWithTheLoop(100001, 108000, 16);
  EXPECT_GT(seen["stray"], 500);
  EXPECT_GT(seen[""], 500);
}

// Label jobs of thousands of lines, whose stray "["s and copies of nested values make more
// pieces than the expansion for any shape keeps in one block of its store: a stray "[" in
// the template, and one brought in by a value in every tenth line.
TEST(ExpandPlaceholders, GivesTheLoopsResultOnLabelJobsOfManyPieces) {
  struct Case {
    const char* what;
    bool strayLine;
    std::u16string shelfLine;
    std::u16string shelf;
  };
  const Case cases[] = {
      {"stray [ in a template line", true, u"[Hylle]", u"Hylle B-3"},
      {"stray [ in a value used in every tenth line", false, u"[Hylle]", u"Hylle [3 B"},
      {"a value's [ joined with the template's text", false, u"[Hylle]Nr]", u"Hylle [Rad"},
  };
  for (const Case& c : cases) {
    std::u16string mal;
    for (int line = 0; line < 4000; ++line) {
      const std::u16string name =
          u"Felt" + std::u16string(1, static_cast<char16_t>(u'a' + line % 26));
      mal += u"^FD" + name + u": [" + name + u"]^FS\r\n";
      if (c.strayLine && line == 1500) {
        mal += u"^FD[ merknad ^FS\r\n";
      }
      if (line % 10 == 0) {
        mal += u"^FD" + c.shelfLine + u"^FS\r\n";
      }
    }
    std::map<std::u16string, std::u16string> values = {{u"Hylle", c.shelf}, {u"RadNr", u"R7"}};
    for (int n = 0; n < 26; ++n) {
      const std::u16string letter(1, static_cast<char16_t>(u'a' + n));
      values[u"Felt" + letter] = u"Verdi " + letter + u" ([Del" + letter + u"])";
      values[u"Del" + letter] = u"del [Kode" + letter + u"]";
      values[u"Kode" + letter] = u"k" + letter;
    }
    const auto expected = test::Outcome(
        [](std::u16string text, const PlaceholderLookup& lookup, std::uint64_t maxBytes) {
          return ExpandPlaceholdersReference(std::move(text), lookup, maxBytes);
        },
        mal, values, kMaxExpandedBytes);
    EXPECT_EQ(expected.failure, "") << c.what;
    EXPECT_EQ(test::Outcome(ExpandPlaceholdersWithin, mal, values, kMaxExpandedBytes), expected)
        << c.what;
    EXPECT_EQ(
        test::Outcome([](const std::u16string& text, const PlaceholderLookup& lookup,
                         std::uint64_t maxBytes) { return ExpandAnyShape(text, lookup, maxBytes); },
                      mal, values, kMaxExpandedBytes),
        expected)
        << c.what;
    EXPECT_EQ(test::Outcome(test::StreamedFromUtf8, mal, values, kMaxExpandedBytes),
              test::Outcome(test::ReferenceUtf8, mal, values, kMaxExpandedBytes))
        << c.what;
  }
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

// The copies of one pass's value share their pieces only while no "["'s content runs into or
// out of them. Each case puts that condition at its edge; each is run at the bound where it
// fits, one byte under it and at the default bound, and a few show the loop's failures.
TEST(ExpandPlaceholders, GivesTheLoopsResultWhereSharedCopiesMeetStrayBrackets) {
  struct Case {
    const char* what;
    std::u16string mal;
    std::map<std::u16string, std::u16string> values;
  };
  const Case cases[] = {
      {"a [ open to the left of a copy", u"[A]x[ [A]y]z[A]", {{u"A", u"<[B]>"}, {u"B", u"b"}}},
      {"a copy whose value ends with an open [",
       u"[A]1]2[A]3]",
       {{u"A", u"([B])"}, {u"B", u"q["}, {u"q", u"Q"}}},
      {"a copy that ends with an open [ joined with the text after it",
       u"[A]B]-[A]B]",
       {{u"A", u"[C]["}, {u"C", u"c"}, {u"B", u"b"}}},
      {"a value ending in an open [ to the left of a copy",
       u"[A] [C][A]t]",
       {{u"A", u"([B])"}, {u"B", u"b"}, {u"C", u"c["}, {u"(b)t", u"joined"}}},
      {"an empty value that lets an earlier [ run into a copy",
       u"[A]x[y[D][A]z]w",
       {{u"A", u"<[B]>"}, {u"B", u"b"}, {u"D", u""}, {u"y<b>z", u"Y"}}},
      {"a value's [ closed by a ] in a copy",
       u"[A][E]x[A]",
       {{u"A", u"a][B]"}, {u"B", u"b"}, {u"E", u"["}, {u"xa", u"X"}}},
      {"a value's lone [ closed inside a copy's first copy",
       u"[A][C][A]]",
       {{u"A", u"[B]"}, {u"B", u"b"}, {u"C", u"["}, {u"b", u"B!"}}},
      {"nested values, shared at each level",
       u"[A][A]-[A]",
       {{u"A", u"{[B]-[B]}"}, {u"B", u"([C])"}, {u"C", u"c"}}},
      {"nested values with a stray [ at the innermost level",
       u"[A][A]]-[A]]",
       {{u"A", u"{[B]}"}, {u"B", u"([C])"}, {u"C", u"c["}}},
      {"an empty value far to the left of a copy, hundreds of pieces between",
       u"[A][E][D]" +
           [] {
             std::u16string many;
             for (int k = 0; k < 300; ++k) {
               many += u"[E]";
             }
             return many;
           }() +
           u"[A]]",
       {{u"A", u"<[B]>"}, {u"B", u"b"}, {u"D", u""}, {u"E", u"e"}}},
      {"copies of other origins beside the shared ones",
       u"[A][B][A]",
       {{u"A", u"<[C]>"}, {u"B", u"[A]"}, {u"C", u"c"}}},
      {"the size bound reached inside shared copies",
       u"[A][A][A][A]",
       {{u"A", u"[B][B]"}, {u"B", u"[C][C]"}, {u"C", u"0123456789"}}},
      {"a loop met inside shared copies", u"[A]-[A]-[A]", {{u"A", u"<[B]>"}, {u"B", u"[A]"}}},
      {"a loop met in a copy of another origin",
       u"[A][B]",
       {{u"A", u"<[C]>"}, {u"B", u"[A]"}, {u"C", u"[B]"}}},
  };
  const test::ExpansionFunction reference = [](std::u16string mal, const PlaceholderLookup& lookup,
                                               std::uint64_t maxBytes) {
    return ExpandPlaceholdersReference(std::move(mal), lookup, maxBytes);
  };
  const test::ExpansionFunction anyShape = [](std::u16string mal, const PlaceholderLookup& lookup,
                                              std::uint64_t maxBytes) {
    return ExpandAnyShape(mal, lookup, maxBytes);
  };
  for (const Case& c : cases) {
    const auto whole = test::Outcome(reference, c.mal, c.values, kMaxExpandedBytes);
    const std::uint64_t fits = Utf8Size(whole.text);
    for (const std::uint64_t bound : {kMaxExpandedBytes, fits, fits - 1, fits / 2}) {
      const auto expected = test::Outcome(reference, c.mal, c.values, bound);
      EXPECT_EQ(test::Outcome(ExpandPlaceholdersWithin, c.mal, c.values, bound), expected)
          << c.what << ", bound " << bound;
      EXPECT_EQ(test::Outcome(anyShape, c.mal, c.values, bound), expected)
          << c.what << ", bound " << bound;
      EXPECT_EQ(test::Outcome(test::StreamedFromUtf8, c.mal, c.values, bound),
                test::Outcome(test::ReferenceUtf8, c.mal, c.values, bound))
          << c.what << ", bound " << bound;
    }
  }
  // The cases reach what they are named for.
  const auto outcome = [&](std::size_t k) {
    return test::Outcome(reference, cases[k].mal, cases[k].values, kMaxExpandedBytes);
  };
  EXPECT_EQ(outcome(3).text, u"(b) cjoined");
  EXPECT_EQ(outcome(11).failure, "");
  EXPECT_EQ(test::Outcome(reference, cases[11].mal, cases[11].values, 100).failure,
            "EPrinterFileTooLarge");
  EXPECT_EQ(outcome(12).failure, "EPlaceholderLoop");
  EXPECT_EQ(outcome(13).failure, "EPlaceholderLoop");
}

}  // namespace
}  // namespace tandrel
