/*
 * Checks what filling a template reports besides its text: a note for each placeholder with count,
 * line, source and value, an open bracket, and a self-reference. The fixture turns a template and
 * its XML data into such a result, and the tests read the warnings and the refusal from it. One
 * longer test fills the same templates with all notes and with reduced notes, and requires the
 * same text, warnings and completeness from both. The last test covers the shortening of text to
 * one line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "generation/placeholder_report.h"
#include "generation/xml_warnings.h"
#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "support/settings_in_memory.h"

namespace tandrel {
namespace {

// Holds the data and settings the fills share. Tests may add elements to the XML before they build
// their values from it.
class FillTemplateTest : public testing::Test {
 protected:
  FillTemplateTest() { settings_.Set(u"Variabler", u"firma", u"Tandrel AS"); }

  // The template stays in the fixture after the call and is replaced by the next one, while the
  // values end with the call. A result is read before the fixture is filled again.
  FilledTemplate Fill(const std::u16string& mal) {
    const PlaceholderValues values(xml_, settings_, u"20.01.2022");
    template_ = TemplateFromText(mal);
    return FillTemplate(template_, values);
  }

  TemplateText template_;
  test::SettingsInMemory settings_;
  // Each element sets up one situation: Merknad brings in a known and an unknown name, Hylle an
  // open bracket, Loop its own name in another letter case, and Lang a line break.
  std::u16string xml_ =
      u"<variable name=\"Kunde\">Firma AS</variable>"
      u"<variable name=\"Merknad\">Levert [DagensDato], [Sjåfør]</variable>"
      u"<variable name=\"Hylle\">B-[12</variable>"
      u"<variable name=\"Loop\">x [loop]</variable>"
      u"<variable name=\"Lang\">første linje\r\nandre linje</variable>";
};

TEST_F(FillTemplateTest, NotesEachPlaceholderInTheOrderTakenWithCountLineAndSource) {
  const auto filled = Fill(u"[Kunde] [KUNDE]\r\n[Merknad]\n[Firma]\r[Kunder][Lang]");
  EXPECT_EQ(filled.text->Utf8(),
            "Firma AS Firma AS\r\nLevert 20.01.2022, \nTandrel AS\rf\xC3\xB8rste linje\r\n"
            "andre linje");
  struct Row {
    std::u16string name;
    std::size_t count;
    std::size_t line;
    ValueSource source;
    std::u16string value;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto& use : filled.placeholders) {
    rows.push_back({use.name, use.count, use.line, use.source, use.value});
  }
  // The value is noted as it was found, before the names inside it are replaced, so Merknad still
  // shows its brackets here while the filled text does not.
  const std::vector<Row> expected = {
      {u"Kunde", 2, 1, ValueSource::Xml, u"Firma AS"},
      {u"Merknad", 1, 2, ValueSource::Xml, u"Levert [DagensDato], [Sj\u00e5f\u00f8r]"},
      // Brought in by the value of [Merknad], and so taken next: not in the template.
      {u"DagensDato", 0, 0, ValueSource::TodaysDate, u"20.01.2022"},
      {u"Sj\u00e5f\u00f8r", 0, 0, ValueSource::None, u""},
      {u"Firma", 1, 3, ValueSource::Settings, u"Tandrel AS"},
      {u"Kunder", 1, 4, ValueSource::None, u""},
      {u"Lang", 1, 4, ValueSource::Xml, u"f\u00f8rste linje\r\nandre linje"},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_FALSE(filled.unclosed);
  // Two names without a value are enough to make the result incomplete, though a text was made.
  EXPECT_FALSE(filled.Complete());
  EXPECT_EQ(
      TemplateWarnings(filled),
      (std::vector<std::u16string>{u"[Sj\u00e5f\u00f8r] fra en verdi har ingen verdi og er fjernet",
                                   u"[Kunder] p\u00e5 linje 4 har ingen verdi og er fjernet"}));
}

// A name that a value brings back is asked again but noted once, and names compare letter
// case aside, in a template kept as UTF-8 or ANSI bytes as in one kept as text.
TEST_F(FillTemplateTest, NotesEachNameOnceWhateverTheTemplateIsKeptIn) {
  // By the time this value brings in [kunde], the [Kunde] of the template has already been
  // replaced. That makes it a new question, but not a loop, as the value of Kunde does not lead
  // back to itself.
  xml_ += u"<variable name=\"Igjen\">[kunde] igjen</variable>";
  const std::u16string mal = u"[Kunde] [Igjen]\r\n[Sj\u00e5f\u00f8r][SJ\u00c5F\u00d8R] [Ukjent]";
  const PlaceholderValues values(xml_, settings_, u"20.01.2022");
  const TemplateText kept[] = {
      TemplateFromText(mal),
      TemplateFromFileBytes("\xEF\xBB\xBF" + Utf16ToUtf8(mal)),
      TemplateFromFileBytes(EncodeAnsi(mal).value()),
  };
  struct Row {
    std::u16string name;
    std::size_t count;
    std::size_t line;
    bool operator==(const Row&) const = default;
  };
  const std::vector<Row> expected = {
      {u"Kunde", 1, 1}, {u"Igjen", 1, 1}, {u"Sj\u00e5f\u00f8r", 2, 2}, {u"Ukjent", 1, 2}};
  for (const TemplateText& text : kept) {
    const FilledTemplate filled = FillTemplate(text, values);
    // The name brought back is asked with its own spelling, which the data does not hold.
    EXPECT_EQ(filled.text->Text(), u"Firma AS  igjen\r\n ");
    std::vector<Row> rows;
    for (const auto& use : filled.placeholders) {
      rows.push_back({use.name, use.count, use.line});
    }
    EXPECT_EQ(rows, expected) << text.inUnits;
  }
}

TEST_F(FillTemplateTest, TellsWhereAnOpenBracketStoodAndWhetherItIsRefused) {
  // A closing bracket alone is plain text and gives no warning. In the last case the name runs
  // from the first opening bracket to the only closing one: Kunde, a space, a bracket and Firma
  // make 5 + 1 + 1 + 5 = 12 characters, the number in the warning.
  const struct {
    const char* what;
    std::u16string mal;
    std::vector<std::u16string> warnings;
  } cases[] = {
      {"every placeholder closed and known", u"[Kunde]\n]", {}},
      {"an open bracket in the template",
       u"[Kunde]\n\nPris [ kr",
       {u"\u00ab[\u00bb p\u00e5 linje 3 har ingen \u00ab]\u00bb; teksten fra den st\u00e5r som "
        u"den er"}},
      {"an open bracket that a value brought in",
       u"a\n[Hylle]",
       {u"\u00ab[\u00bb i verdien av [Hylle] p\u00e5 linje 2 har ingen \u00ab]\u00bb; teksten "
        u"fra den st\u00e5r som den er"}},
      {"a bracket taken into the next name is no open bracket",
       u"[Kunde [Firma]",
       {u"\u00ab[\u00bb p\u00e5 linje 1 har ingen egen \u00ab]\u00bb og tok med seg 12 tegn frem "
        u"til "
        u"neste \u00ab]\u00bb, ogs\u00e5 plassholderen [Firma]: \u00ab[Kunde [Firma]\u00bb; alt "
        u"dette "
        u"er fjernet"}},
  };
  for (const auto& c : cases) {
    const auto filled = Fill(c.mal);
    EXPECT_EQ(TemplateWarnings(filled), c.warnings) << c.what;
    // Complete must agree with the warnings in both directions, so a caller can use either to tell
    // whether something is amiss.
    EXPECT_EQ(filled.Complete(), c.warnings.empty()) << c.what;
    // Without strict only a self-reference refuses; with it, every warning does.
    EXPECT_NO_THROW(RefuseUnlessSound(filled, false)) << c.what;
    if (c.warnings.empty()) {
      EXPECT_NO_THROW(RefuseUnlessSound(filled, true)) << c.what;
    } else {
      EXPECT_THROW(RefuseUnlessSound(filled, true), EPlaceholdersWithoutValue) << c.what;
    }
  }
}

TEST_F(FillTemplateTest, ASelfReferenceIsNotedAndAlwaysRefused) {
  const auto filled = Fill(u"[Kunde] [Loop]");
  // The message uses the spelling that the value brought back. The name still has just one note,
  // so there are two in all, and the refusal comes even when strict is off.
  EXPECT_EQ(filled.selfReference, u"Plassholderen [loop] f\u00f8rer tilbake til seg selv");
  EXPECT_EQ(filled.placeholders.size(), 2u);
  EXPECT_FALSE(filled.Complete());
  EXPECT_THROW(RefuseUnlessSound(filled, false), EPlaceholderLoop);
}

// A run that writes keeps only the notes its warnings and refusals name: the same warnings,
// refusals and open bracket as with every note kept, from the notes that name them.
TEST_F(FillTemplateTest, ARunThatWritesNotesOnlyWhatItsWarningsName) {
  // Adds the values that separate the kinds of notes: Kode holds a reference as written, Pris has
  // characters beyond ASCII, and Igjen brings back a name in two spellings.
  xml_ +=
      u"<variable name=\"Igjen\">[KUNDE] og [kunde]</variable>"
      u"<variable name=\"Kode\">A &amp; B</variable>"
      u"<variable name=\"Pris\">12\u00a0\u20ac</variable>"
      u"<variable name=\"Tom\"></variable>";
  const std::u16string mals[] = {
      u"[Kunde] [KUNDE]\r\n[Merknad]\n[Firma]\r[Kunder][Lang]",
      u"[Kunde] [Igjen] [Sj\u00e5f\u00f8r][SJ\u00c5F\u00d8R] [Ukjent] [Kode] [Pris]",
      u"[Igjen] [Kunde] [kunde] [Tom]",
      u"[Kunde]\n\nPris [ kr [Pris]",
      u"a\n[Hylle] [Kode] [Kunde]",
      u"[Kunde [Firma] [Igjen] [Pris]",
      u"[Kunde] [Loop] [Ukjent]",
      u"[Kode][Pris][Tom] ]] [Merknad] [[Hylle]]",
  };
  const PlaceholderValues values(xml_, settings_, u"20.01.2022");
  const TemplateText data = TemplateFromText(xml_);
  for (const std::u16string& mal : mals) {
    // Each template is filled from UTF-16 text, UTF-8 bytes and ANSI bytes. The templates must
    // stay within the ANSI code page, as the encoding has to give a value here.
    for (const TemplateText& text : {TemplateFromText(mal), TemplateFromFileBytes(Utf16ToUtf8(mal)),
                                     TemplateFromFileBytes(EncodeAnsi(mal).value())}) {
      // Filled with every note kept, this is the yardstick for the reduced runs below.
      const FilledTemplate all = FillTemplate(text, values);
      for (const PlaceholderNotes notes :
           {PlaceholderNotes::kProblems, PlaceholderNotes::kProblemsAndValuesBeyondAscii}) {
        const FilledTemplate some = FillTemplate(text, values, notes);
        // States which notes a reduced run must keep: those without a source, with an opening
        // bracket in the value, or with markup as written. The wider mode adds values beyond
        // ASCII: in Pris the first 2 of 4 units are ASCII, so it is noted in that mode only, while
        // Kunde with Firma AS is noted in neither.
        const auto named = [&](const PlaceholderUse& use) {
          return use.source == ValueSource::None || use.value.find(u'[') != std::u16string::npos ||
                 use.xmlNotes.markupAsWritten ||
                 (notes == PlaceholderNotes::kProblemsAndValuesBeyondAscii &&
                  AsciiPrefixLength(use.value) < use.value.size());
        };
        // The fields are joined into one text for each note and kept in order, so a note that is
        // missing, extra or misplaced fails the comparison.
        std::vector<std::u16string> expected;
        for (const auto& use : all.placeholders) {
          if (named(use)) {
            expected.push_back(use.name + u" " + DecimalText(use.count) + u" " +
                               DecimalText(use.line) + u" " + use.value);
          }
        }
        std::vector<std::u16string> kept;
        for (const auto& use : some.placeholders) {
          kept.push_back(use.name + u" " + DecimalText(use.count) + u" " + DecimalText(use.line) +
                         u" " + use.value);
        }
        const std::string what = Utf16ToUtf8(mal) + (text.inUnits ? " as text" : " as bytes");
        EXPECT_EQ(kept, expected) << what;
        // The names that got a value, noted or not.
        std::vector<std::u16string> takenByAll;
        for (const auto& use : all.placeholders) {
          if (use.source != ValueSource::None) {
            takenByAll.push_back(use.name);
          }
        }
        // A name that got a value is either noted or listed in alsoTaken. Together the two must
        // give the names of the full run, with none lost or given twice.
        std::vector<std::u16string> takenBySome = some.alsoTaken;
        for (const auto& use : some.placeholders) {
          if (use.source != ValueSource::None) {
            takenBySome.push_back(use.name);
          }
        }
        // The separate list does not tell where its names stood among the notes, so both sides are
        // sorted before they are compared.
        std::sort(takenByAll.begin(), takenByAll.end());
        std::sort(takenBySome.begin(), takenBySome.end());
        EXPECT_EQ(takenBySome, takenByAll) << what;
        // With every note kept there is nothing left for the list.
        EXPECT_TRUE(all.alsoTaken.empty()) << what;
        EXPECT_EQ(TemplateWarnings(some), TemplateWarnings(all)) << what;
        // The XML warnings are worked out from the notes handed in, so equal results show that no
        // note they depend on was dropped.
        EXPECT_EQ(XmlWarnings(data, some, false), XmlWarnings(data, all, false)) << what;
        EXPECT_EQ(some.Complete(), all.Complete()) << what;
        EXPECT_EQ(some.selfReference, all.selfReference) << what;
        EXPECT_EQ(some.unclosed.has_value(), all.unclosed.has_value()) << what;
        // The bracket's place is read only when there is one. Its line and the name whose value
        // brought it in both go into the warning.
        if (all.unclosed) {
          EXPECT_EQ(some.unclosed->line, all.unclosed->line) << what;
          EXPECT_EQ(some.unclosed->inValueOf, all.unclosed->inValueOf) << what;
        }
        // The text is optional, so it is read only where the full run made one.
        if (all.text) {
          EXPECT_EQ(some.text->Text(), all.text->Text()) << what;
        }
        // Without the list of the names taken, the same notes and text, and no list.
        const FilledTemplate unlisted = FillTemplate(text, values, notes, false);
        std::vector<std::u16string> keptUnlisted;
        for (const auto& use : unlisted.placeholders) {
          keptUnlisted.push_back(use.name + u" " + DecimalText(use.count) + u" " +
                                 DecimalText(use.line) + u" " + use.value);
        }
        EXPECT_EQ(keptUnlisted, expected) << what;
        EXPECT_TRUE(unlisted.alsoTaken.empty()) << what;
        EXPECT_EQ(TemplateWarnings(unlisted), TemplateWarnings(all)) << what;
        if (all.text) {
          EXPECT_EQ(unlisted.text->Text(), all.text->Text()) << what;
        }
      }
    }
  }
}

TEST(ShortenToOneLine, CutsAtTheFirstLineBreakOrTheLengthAndMarksTheCut) {
  EXPECT_EQ(ShortenToOneLine(u"kort"), u"kort");
  // The cut comes before the \r, so neither half of the line break is left in front of the mark.
  EXPECT_EQ(ShortenToOneLine(u"en\r\nto"), u"en\u2026");
  // The length counts the characters kept and not the mark, so a limit of 3 gives 4 characters. A
  // text of exactly 3 is not cut and gets no mark.
  EXPECT_EQ(ShortenToOneLine(u"abcdef", 3), u"abc\u2026");
  EXPECT_EQ(ShortenToOneLine(u"abc", 3), u"abc");
}

}  // namespace
}  // namespace tandrel
