/*
 * Holds three ways of filling placeholders to the same tables of cases: the program's expansion,
 * the simple loop and the variant for any shape of brackets. Each case runs with a fresh recording
 * lookup, so the test sees the resulting text or failure and also which names were asked for, in
 * which order. Further tests compare the direct UTF-8 output with the converted text, and check
 * the limit on growth, which counts UTF-8 bytes. Two of the tests call the program's own entry
 * points alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "generation/expansion.h"
#include "generation/expansion_any_shape.h"
#include "generation/expansion_reference.h"
#include "generation/expansion_rules.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel {
namespace {

// A lookup over fixed values that records every name it was asked for.
struct RecordingLookup {
  std::map<std::u16string, std::u16string> values;
  // Keeps order and repeats, so a name looked up twice makes the comparison fail.
  std::vector<std::u16string> asked;

  // The returned function holds a pointer to this object, which therefore has to outlive it and
  // stay in place. The tests keep the object in a named local for that reason.
  PlaceholderLookup Function() {
    return [this](const std::u16string& name) {
      // Recorded before the search, so names without a value show up too. They yield an empty
      // text, which is how "<[Ukjent]>" becomes "<>".
      asked.push_back(name);
      const auto it = values.find(name);
      return it == values.end() ? std::u16string() : it->second;
    };
  }
};

// The program's expansion and the pass-by-pass loop it is held to: every case holds for both.
const struct {
  const char* name;
  // A plain function pointer is enough, since the lambdas below capture nothing and convert to it.
  std::u16string (*expand)(std::u16string, const PlaceholderLookup&, std::uint64_t);
} kExpansions[] = {
    {"expansion",
     [](std::u16string mal, const PlaceholderLookup& lookup, std::uint64_t maxBytes) {
       return ExpandPlaceholdersWithin(mal, lookup, maxBytes);
     }},
    {"loop",
     [](std::u16string mal, const PlaceholderLookup& lookup, std::uint64_t maxBytes) {
       return ExpandPlaceholdersReference(std::move(mal), lookup, maxBytes);
     }},
    {"any shape", [](std::u16string mal, const PlaceholderLookup& lookup,
                     std::uint64_t maxBytes) { return ExpandAnyShape(mal, lookup, maxBytes); }},
};

struct ExpansionCase {
  const char* what;
  std::u16string mal;
  std::map<std::u16string, std::u16string> values;
  std::u16string expected;
  std::vector<std::u16string> asked;
};

// A pass takes the first "[" up to the next "]" as a name, asks for it once and replaces all its
// copies, letter case aside. Inserted text is scanned only by the next pass. With A = "x[", "[A]
// og [B]" becomes "x[ og [B]", so the next name is " og [B" and B itself is never asked. Likewise
// "[[A]]" asks for "[A" and leaves the last "]".
TEST(ExpandPlaceholders, FillsPlaceholdersPassByPass) {
  const ExpansionCase cases[] = {
      {"no bracket", u"^XA^FDTekst^FS^XZ", {}, u"^XA^FDTekst^FS^XZ", {}},
      {"closing brackets only", u"a]b]", {}, u"a]b]", {}},
      {"same placeholder twice, asked once",
       u"[Kunde] og [Kunde]",
       {{u"Kunde", u"Firma AS"}},
       u"Firma AS og Firma AS",
       {u"Kunde"}},
      {"letter case aside, first spelling asked",
       u"[Kunde]/[KUNDE]/[kunde]",
       {{u"Kunde", u"X"}, {u"KUNDE", u"Y"}},
       u"X/X/X",
       {u"Kunde"}},
      {"letters outside ASCII in either case",
       u"[R\u00f8r] [R\u00d8R]",
       {{u"R\u00f8r", u"PEX"}},
       u"PEX PEX",
       {u"R\u00f8r"}},
      {"empty name", u"a[]b", {{u"", u"-"}}, u"a-b", {u""}},
      {"nested opening bracket", u"[[A]]", {}, u"]", {u"[A"}},
      {"name across a line break", u"x[Ku\r\nnde]y", {}, u"xy", {u"Ku\r\nnde"}},
      {"unknown placeholder removed", u"<[Ukjent]>", {}, u"<>", {u"Ukjent"}},
      {"placeholder inside a value filled by a later pass",
       u"[Merknad]",
       {{u"Merknad", u"Levert [Dato]"}, {u"Dato", u"20.01.2022"}},
       u"Levert 20.01.2022",
       {u"Merknad", u"Dato"}},
      {"value with an opening bracket takes up to the next closing one",
       u"[A] og [B]",
       {{u"A", u"x["}},
       u"x",
       {u"A", u" og [B"}},
      {"value inserted as it is within its pass", u"[A][a]", {{u"A", u"[b]"}}, u"", {u"A", u"b"}},
      {"closing bracket before the first opening one is plain text",
       u"a]b[K]c",
       {{u"K", u"k"}},
       u"a]bkc",
       {u"K"}},
      {"opening bracket without a closing one is plain text",
       u"[K] x [y",
       {{u"K", u"k"}},
       u"k x [y",
       {u"K"}},
      {"value bringing a closing bracket before the text's opening one",
       u"[A][B]",
       {{u"A", u"]"}, {u"B", u"b"}},
       u"]b",
       {u"A", u"B"}},
      {"expansion that ends with only a stray opening bracket",
       u"[A]",
       {{u"A", u"[["}},
       u"[[",
       {u"A"}},
      {"stray opening bracket in a template line takes up to the next placeholder's end",
       u"^FD[A]^FS\n^FD[ merknad ^FS\n^FD[B]^FS\n^FD[A]^FS",
       {{u"A", u"a"}, {u"B", u"b"}},
       u"^FDa^FS\n^FD^FS\n^FDa^FS",
       {u"A", u" merknad ^FS\n^FD[B"}},
      {"a placeholder already filled no longer ends the stray bracket's name",
       u"[A] [x [A] y] [A]",
       {{u"A", u"a"}, {u"x a y", u"X"}},
       u"a X a",
       {u"A", u"x a y"}},
      {"stray bracket of a value used in every label, each joined with its own field",
       u"[H]:[F1]|[H]:[F2]|[H]:[F1]",
       {{u"H", u"Hylle [3"}, {u"F1", u"f1"}, {u"3:[F1", u"-"}},
       u"Hylle -|Hylle |Hylle -",
       {u"H", u"3:[F1", u"3:[F2"}},
      {"a value ending in \"[x\" and the template's \"y]\" make the placeholder [xy]",
       u"[A]b] [A]B]",
       {{u"A", u"w[A"}, {u"Ab", u"v"}},
       u"wv wv",
       {u"A", u"Ab"}},
      {"nested stray brackets: the inner placeholder filled, the outer name ends after it",
       u"[B] [a [[B]]",
       {{u"B", u"b"}, {u"a [b", u"z"}},
       u"b z",
       {u"B", u"a [b"}},
  };
  for (const auto& expansion : kExpansions) {
    for (const auto& c : cases) {
      // Built anew for each case and expansion, so no names remain from an earlier run.
      RecordingLookup lookup{c.values, {}};
      EXPECT_EQ(expansion.expand(c.mal, lookup.Function(), kMaxExpandedBytes), c.expected)
          << expansion.name << ": " << c.what;
      EXPECT_EQ(lookup.asked, c.asked) << expansion.name << ": " << c.what;
    }
  }
}

// The printer file's bytes come straight from the pieces of the template and the values;
// a surrogate pair joined across a placeholder must still be one character, and the same
// value's copies may differ in UTF-8.
TEST(ExpandPlaceholdersToUtf8, WritesTheFilledTextInUtf8) {
  // In the second case D800 from the template and DC00 from A form one character, F0 90 80 80. The
  // second copy of A follows a space, so its DC00 stays alone and becomes the replacement
  // character, EF BF BD. The bytes of a value therefore cannot be worked out once and reused
  // without looking at its neighbours.
  const struct {
    const char* what;
    std::u16string mal;
    std::map<std::u16string, std::u16string> values;
    std::string expected;
  } cases[] = {
      {"letters beyond ASCII, nested",
       u"\u00e6[A] [a]",
       {{u"A", u"\u00f8[B]\U0001F600"}, {u"B", u"\u20ac"}},
       "\xC3\xA6\xC3\xB8\xE2\x82\xAC\xF0\x9F\x98\x80 \xC3\xB8\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"pair joined across a placeholder, then unpaired",
       u"\xD800[A] [A]",
       {{u"A", u"\xDC00"}},
       "\xF0\x90\x80\x80 \xEF\xBF\xBD"},
      {"pair joined after a value", u"[A]\xDC00", {{u"A", u"x\xD800"}}, "x\xF0\x90\x80\x80"},
      {"no placeholder", u"\u00f8", {}, "\xC3\xB8"},
      {"stray bracket, through the loop", u"[A] [", {{u"A", u"\u00f8"}}, "\xC3\xB8 ["},
  };
  for (const auto& c : cases) {
    // Two recorders, so that the names asked on the direct way and on the way through UTF-16 can
    // be compared.
    RecordingLookup bytes{c.values, {}};
    RecordingLookup text{c.values, {}};
    EXPECT_EQ(ExpandPlaceholdersToUtf8(c.mal, bytes.Function()), c.expected) << c.what;
    EXPECT_EQ(Utf16ToUtf8(ExpandPlaceholders(c.mal, text.Function())), c.expected) << c.what;
    EXPECT_EQ(bytes.asked, text.asked) << c.what;
  }
}

// A loop is found when a placeholder turns up again in text that came from its own value. "[A]"
// becomes "a[B]", then "ab[A]", and A is back. The closing bracket may come from outside: with A =
// "[A", the template "[A]]" becomes "[A]" after one pass.
TEST(ExpandPlaceholders, FailsWhenAValueLeadsBackToItsOwnPlaceholder) {
  const struct {
    const char* what;
    std::u16string mal;
    std::map<std::u16string, std::u16string> values;
    // Names the placeholder in the spelling that closed the circle, so [KUNDE] and not the
    // template's [Kunde]. In the control character case the literals are split after \x1C, because
    // a following b would be read as another hex digit.
    std::u16string message;
  } cases[] = {
      {"directly",
       u"[Kunde]",
       {{u"Kunde", u"Hei [Kunde]"}},
       u"Plassholderen [Kunde] f\u00f8rer tilbake til seg selv"},
      {"in another letter case",
       u"x [Kunde]",
       {{u"Kunde", u"[KUNDE]"}},
       u"Plassholderen [KUNDE] f\u00f8rer tilbake til seg selv"},
      {"through another value",
       u"[A]",
       {{u"A", u"a[B]"}, {u"B", u"b[A]"}},
       u"Plassholderen [A] f\u00f8rer tilbake til seg selv"},
      {"its own placeholder completed by the text after its value",
       u"[A]]",
       {{u"A", u"[A"}},
       u"Plassholderen [A] f\u00f8rer tilbake til seg selv"},
      {"a name with a control character, shown escaped",
       u"[a\x1C"
       u"b]",
       {{u"a\x1C"
         u"b",
         u"[A\x1C"
         u"B]"}},
       u"Plassholderen [A\\x1CB] f\u00f8rer tilbake til seg selv"},
  };
  for (const auto& expansion : kExpansions) {
    for (const auto& c : cases) {
      RecordingLookup lookup{c.values, {}};
      try {
        expansion.expand(c.mal, lookup.Function(), kMaxExpandedBytes);
        ADD_FAILURE() << expansion.name << ": " << c.what << ": no failure";
      } catch (const EPlaceholderLoop& e) {
        EXPECT_EQ(e.Message(), c.message) << expansion.name << ": " << c.what;
      }
    }
  }
}

// The pass for B gives "[A][A] [A] [A][A]", and one pass for A then fills all five copies. A
// stands inside B's value but never inside its own, which is what separates reuse from a loop.
TEST(ExpandPlaceholders, AcceptsTheSameValueUsedAgainOutsideItsOwnText) {
  for (const auto& expansion : kExpansions) {
    // B's value holds A twice, and A is also in the template: no loop, A is asked once.
    RecordingLookup lookup{{{u"A", u"a"}, {u"B", u"[A][A]"}}, {}};
    EXPECT_EQ(expansion.expand(u"[B] [A] [B]", lookup.Function(), kMaxExpandedBytes), u"aa a aa")
        << expansion.name;
    EXPECT_EQ(lookup.asked, (std::vector<std::u16string>{u"B", u"A"})) << expansion.name;
  }
}

// The bound is inclusive and applies to the template and to the text after each pass, not just to
// the result. Three copies of "[B]" are 9 bytes and fail at 8, though they would end as "bbb".
// With "[A][A]" the first pass gives 6 bytes and is accepted, while the second would give 10 and
// fails.
TEST(ExpandPlaceholders, FailsAsSoonAsTheTextWouldPassItsBound) {
  const struct {
    const char* what;
    std::u16string mal;
    std::map<std::u16string, std::u16string> values;
    // Counted in UTF-8: three letters of two bytes and a euro sign of three make 9, although the
    // value has only four characters.
    std::uint64_t maxBytes;
    bool fails;
    // Shows when the failure came: an empty list means before any lookup, and A alone means that B
    // was never reached.
    std::vector<std::u16string> asked;
  } cases[] = {
      {"a result of exactly the bound", u"[A]", {{u"A", u"12345678"}}, 8, false, {u"A"}},
      {"one byte more", u"[A]", {{u"A", u"123456789"}}, 8, true, {u"A"}},
      {"bytes of UTF-8, not characters", u"[A]", {{u"A", u"øøø€"}}, 8, true, {u"A"}},
      {"a template over the bound, before any lookup", u"123456789[A]", {}, 8, true, {}},
      {"a text between passes over the bound, though the result is short",
       u"[A]",
       {{u"A", u"[B][B][B]"}, {u"B", u"b"}},
       8,
       true,
       {u"A"}},
      {"copies that the next pass would bring in",
       u"[A][A]",
       {{u"A", u"[B]"}, {u"B", u"bbbbb"}},
       8,
       true,
       {u"A", u"B"}},
  };
  for (const auto& expansion : kExpansions) {
    for (const auto& c : cases) {
      RecordingLookup lookup{c.values, {}};
      try {
        expansion.expand(c.mal, lookup.Function(), c.maxBytes);
        EXPECT_FALSE(c.fails) << expansion.name << ": " << c.what;
      } catch (const EPrinterFileTooLarge& e) {
        EXPECT_TRUE(c.fails) << expansion.name << ": " << c.what;
        // The message names 1 GiB whatever bound was passed in, here 8 bytes.
        EXPECT_EQ(e.Message(),
                  u"Printerfilen er ikke skrevet: teksten vokste over 1 GiB under utfyllingen");
      }
      // Placed after the try block so that the names are checked for failing and succeeding cases
      // alike.
      EXPECT_EQ(lookup.asked, c.asked) << expansion.name << ": " << c.what;
    }
  }
}

TEST(ExpandPlaceholders, StopsValuesThatDoubleTheTextAt1GiBAtOnce) {
  // Each value holds the next level's placeholder twice: 2^40 copies of "x" in the end.
  const auto level = [](int n) {
    // Gives the names L0 to L40. Each of the first 40 values holds the next name twice, as L0 =
    // "[L1][L1]", and L40 ends the chain.
    std::string name = "L";
    name += std::to_string(n);
    return Utf8ToUtf16(name);
  };
  std::map<std::u16string, std::u16string> values;
  for (int n = 0; n < 40; ++n) {
    std::u16string& value = values[level(n)];
    for (int copy = 0; copy < 2; ++copy) {
      value += u'[';
      value += level(n + 1);
      value += u']';
    }
  }
  values.emplace(level(40), u"x");
  RecordingLookup lookup{values, {}};
  try {
    // Takes no bound argument, so the program's own limit applies. Each pass handles one level and
    // asks for one name, L0 first and L27 last, which makes the 28 lookups counted below. The name
    // is looked up before the size is known to be too large, so the failing level is counted as
    // well.
    ExpandPlaceholders(u"[L0]", lookup.Function());
    ADD_FAILURE() << "no failure";
  } catch (const EPrinterFileTooLarge& e) {
    EXPECT_EQ(e.Message(),
              u"Printerfilen er ikke skrevet: teksten vokste over 1 GiB under utfyllingen");
  }
  // The pass of L26 brings in 2^27 copies of the five characters [L27]: 640 MiB. The pass of
  // L27 would make 2^28 copies of [L28], 1.25 GiB, and fails.
  EXPECT_EQ(lookup.asked.size(), 28u);
}

}  // namespace
}  // namespace tandrel
