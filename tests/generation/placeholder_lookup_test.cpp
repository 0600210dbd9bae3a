/*
 * Checks how a placeholder's name turns into a value: the XML data is asked first, then the
 * reserved name for today's date, then the settings, and a name found nowhere gives empty text.
 * The fixture's tests pin that order with small hand-made data and settings. A test on generated
 * data then compares the lookup with plain string searches written here, with the same data held
 * as text and as file bytes in several encodings. The last tests cover the mode that reads the
 * data as XML, where comments are passed over and references decoded, and a settings file that
 * does not exist.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "generation/placeholder_lookup.h"
#include "generation/template_text.h"
#include "platform/ansi_code_page.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"
#include "platform/unicode.h"
#include "settings/ini_file.h"
#include "support/settings_in_memory.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

// The XML value as the plain search finds it: the text after the first opening tag of the
// name, up to the next "</"; empty when either is missing.
std::u16string DirectXmlValue(const std::u16string& xml, const std::u16string& name) {
  // The closing quote and bracket belong to the key, so Kunde cannot match the tag of KundeNr, and
  // an extra space or attribute in the tag breaks the match.
  const std::u16string key = u"<variable name=\"" + name + u"\">";
  const std::size_t p = xml.find(key);
  if (p == std::u16string::npos) {
    return {};
  }
  // The search starts past the key because a generated name can itself hold the closing mark. With
  // the name A the key is 19 characters: found at 0 and followed by B and the mark at 20, it gives
  // a value of 20 - 0 - 19 = 1 character.
  const std::size_t q = xml.find(u"</", p + key.size());
  return q == std::u16string::npos ? std::u16string()
                                   : xml.substr(p + key.size(), q - p - key.size());
}

// Whether the name has more than one opening tag, and whether its first one stands inside an
// XML comment, searched for directly: a name holding `">` has no tag of its own.
bool DirectRepeated(const std::u16string& xml, const std::u16string& name) {
  const std::u16string key = u"<variable name=\"" + name + u"\">";
  const std::size_t p = xml.find(key);
  // Starting at p + 1 keeps the first tag from being counted as its own repetition.
  return name.find(u"\">") == std::u16string::npos && p != std::u16string::npos &&
         xml.find(key, p + 1) != std::u16string::npos;
}
// Walks the comments from the start of the data and asks whether the first tag of the name begins
// before the current comment ends. Comments that open after the tag cannot hold it, so the walk
// stops there.
bool DirectCommented(const std::u16string& xml, const std::u16string& name) {
  const std::size_t p = xml.find(u"<variable name=\"" + name + u"\">");
  if (name.find(u"\">") != std::u16string::npos || p == std::u16string::npos) {
    return false;
  }
  for (std::size_t start = xml.find(u"<!--"); start != std::u16string::npos && start <= p;) {
    // The four characters of the opener are skipped so that its own dashes cannot serve as part of
    // the closing mark. A comment that is never closed runs to the end of the data and covers
    // every tag after it.
    const std::size_t close = xml.find(u"-->", start + 4);
    const std::size_t end = close == std::u16string::npos ? xml.size() : close + 3;
    if (p < end) {
      return true;
    }
    // The walk goes on from the end of the comment, so an opener inside a comment does not start
    // another. With two openers at 0 and 5 and one closing mark at 10, the comment ends at 13, and
    // a tag at 14 stands outside.
    start = xml.find(u"<!--", end);
  }
  return false;
}

class LookupTest : public testing::Test {
 protected:
  // The keys are chosen to clash with other sources: kunde differs from the XML name Kunde only in
  // letter case, and DagensDato has a settings value that must lose to today's date.
  LookupTest() {
    settings_.Set(u"Program", u"Mal", u"x");
    settings_.Set(u"Variabler", u"kunde", u"Fra innstillingene");
    settings_.Set(u"Variabler", u"Sted", u"Bergen");
    settings_.Set(u"Variabler", u"DagensDato", u"aldri");
    settings_.Set(u"Variabler", u"Tom", u"");
  }

  // Builds new values on each call, so no settings answer remembered from an earlier lookup can
  // affect the next one.
  std::u16string Lookup(const std::u16string& xml, const std::u16string& name) {
    return PlaceholderValues(xml, settings_, u"15.12.2026").Find(name).value;
  }

  test::SettingsInMemory settings_;
};

TEST_F(LookupTest, TakesTheTextAfterTheExactOpeningTagUpToTheNextClosingTagOpener) {
  const std::u16string xml =
      u"<?xml version=\"1.0\"?>\r\n<ordre>\r\n"
      u"  <variable name=\"Kunde\">Firma AS</variable>\r\n"
      u"  <variable name=\"KundeNr\">4711</variable>\r\n"
      u"  <variable name=\"Adresse\">\r\n    Storgata 1\r\n  </variable>\r\n"
      u"  <variable name=\"Nestet\">a<b>fet</b>c</variable>\r\n"
      u"  <variable name=\"Entitet\">Bl\u00e5 &amp; Gul</variable>\r\n"
      u"  <!-- <variable name=\"Kommentar\">funnet</variable> -->\r\n"
      u"  <variable name=\"\">tomt navn</variable>\r\n"
      u"  <variable name=\"Klammer\">[Sted]</variable>\r\n"
      u"</ordre>\r\n";
  // Nestet ends at the closing tag of the inner element, not of its own, which gives a<b>fet. By
  // default entities stay as written and a tag inside a comment is found like any other. The
  // brackets in Klammer also stay, since the lookup does not replace placeholders inside a value.
  const struct {
    std::u16string name;
    std::u16string value;
  } cases[] = {
      {u"Kunde", u"Firma AS"},
      {u"KundeNr", u"4711"},
      {u"Adresse", u"\r\n    Storgata 1\r\n  "},
      {u"Nestet", u"a<b>fet"},
      {u"Entitet", u"Bl\u00e5 &amp; Gul"},
      {u"Kommentar", u"funnet"},
      {u"", u"tomt navn"},
      {u"Klammer", u"[Sted]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Lookup(xml, c.name), c.value);
  }
}

TEST_F(LookupTest, FallsBackToTheSettingsWhenTheTagIsNotInExactlyThatForm) {
  // Each variant either misses the exact opening tag, has no text in it, or never reaches a
  // closing mark. Oslo must not come through in any of them. The variant with sted in lower case
  // shows that XML names are matched by letter case, unlike settings keys.
  const std::u16string variants[] = {
      u"<variable name=\"Sted\" >Oslo</variable>",
      u"<variable id=\"1\" name=\"Sted\">Oslo</variable>",
      u"<variable name=\"Sted\" id=\"1\">Oslo</variable>",
      u"<variable name='Sted'>Oslo</variable>",
      u"<Variable name=\"Sted\">Oslo</Variable>",
      u"<variable NAME=\"Sted\">Oslo</variable>",
      u"<variable name = \"Sted\">Oslo</variable>",
      u"<variable name=\"sted\">Oslo</variable>",
      u"<variable name=\"Sted\"/>Oslo</x>",
      u"<variable name=\"Sted\"></variable>",
      u"<variable name=\"Sted\">Oslo uten slutt",
  };
  for (const auto& xml : variants) {
    EXPECT_EQ(Lookup(xml, u"Sted"), u"Bergen");
  }
}

TEST_F(LookupTest, OnlyTheFirstElementOfANameCounts) {
  EXPECT_EQ(
      Lookup(u"<variable name=\"Sted\">Oslo</variable><variable name=\"Sted\">Molde</v>", u"Sted"),
      u"Oslo");
  // An empty first element still settles the XML search: Molde in the second one is not tried, and
  // the lookup moves on to the settings.
  EXPECT_EQ(
      Lookup(u"<variable name=\"Sted\"></variable><variable name=\"Sted\">Molde</v>", u"Sted"),
      u"Bergen");
}

TEST_F(LookupTest, TodaysDateAnswersOnlyTheExactReservedName) {
  // The settings hold aldri for this name, so getting the date shows that it goes before the
  // settings. The XML value in the next check goes before the date in turn.
  EXPECT_EQ(Lookup(u"", u"DagensDato"), u"15.12.2026");
  EXPECT_EQ(Lookup(u"<variable name=\"DagensDato\">i morgen</variable>", u"DagensDato"),
            u"i morgen");
  // Another letter case is an ordinary name: no XML value, no settings key, empty.
  EXPECT_EQ(Lookup(u"", u"dagensdato"), u"aldri");
  EXPECT_EQ(Lookup(u"", u"DAGENSDATOEN"), u"");
}

TEST_F(LookupTest, SettingsKeysMatchInAnyLetterCaseAndMissingOnesGiveNothing) {
  // The key was stored as kunde; the settings compare names without regard to letter case.
  EXPECT_EQ(Lookup(u"", u"KUNDE"), u"Fra innstillingene");
  EXPECT_EQ(Lookup(u"", u"Tom"), u"");
  EXPECT_EQ(Lookup(u"", u"Ukjent"), u"");
  EXPECT_EQ(Lookup(u"", u""), u"");
}

TEST_F(LookupTest, RunValuesAnswerAsTheLookupAndNameTheirSource) {
  const std::u16string xml =
      u"<variable name=\"Kunde\">Firma AS</variable><variable name=\"Sted\"></variable>"
      u"<variable name=\"DagensDato\"></variable>";
  const PlaceholderValues values(xml, settings_, u"15.12.2026");
  // The empty elements for Sted and DagensDato do not count as XML values, so the source is the
  // one that answered after them. The name kunde misses the XML element Kunde by letter case and
  // is therefore credited to the settings.
  const struct {
    std::u16string name;
    std::u16string value;
    ValueSource source;
  } cases[] = {
      {u"Kunde", u"Firma AS", ValueSource::Xml},
      {u"Sted", u"Bergen", ValueSource::Settings},
      {u"DagensDato", u"15.12.2026", ValueSource::TodaysDate},
      {u"dagensdato", u"aldri", ValueSource::Settings},
      {u"kunde", u"Fra innstillingene", ValueSource::Settings},
      {u"Tom", u"", ValueSource::None},
      {u"Ukjent", u"", ValueSource::None},
  };
  for (const auto& c : cases) {
    const PlaceholderValue found = values.Find(c.name);
    EXPECT_EQ(found.value, c.value);
    EXPECT_EQ(found.source, c.source);
  }
}

TEST_F(LookupTest, RunValuesAskTheSettingsFileOnceForEachName) {
  const PlaceholderValues values(u"", settings_, u"15.12.2026");
  EXPECT_EQ(values.Find(u"Sted").value, u"Bergen");
  // Changes the settings after the first answer. Sted must keep Bergen, because an answer is
  // remembered under the exact spelling asked, so one run cannot fill the same name with two
  // values.
  settings_.Set(u"Variabler", u"Sted", u"Molde");
  EXPECT_EQ(values.Find(u"Sted").value, u"Bergen");
  // Another spelling is another name, asked of the file as it is now.
  EXPECT_EQ(values.Find(u"STED").value, u"Molde");
}

// XML data made of the pieces of opening tags, names holding quotes, ">", "<" and whole
// tags, and values with and without their "</".
TEST(PlaceholderValues, FindTheSameXmlValuesAsTheDirectSearch) {
  // No piece holds an ampersand or a CDATA opener, so decoding cannot change a value and both ways
  // of reading can be held to the same direct search.
  const std::u16string pieces[] = {
      u"<variable name=\"",
      u"\">",
      u"</",
      u"</variable>",
      u"\"",
      u">",
      u"<",
      u"A",
      u"a",
      u"B",
      u"\u00f8",
      u" ",
      u"\r\n",
      u"x",
      u"<variable name=",
      u"\"\">",
      u"<!--",
      u"-->",
  };
  // No key is set, so no name can be answered from the settings and hide a miss in the XML search.
  const test::SettingsInMemory noSettings;
  // The fixed seed makes each run build the same data, so the round number printed with a failure
  // is enough to find the case again.
  std::mt19937 random(7);
  // Takes the remainder instead of using a standard distribution, whose results may differ between
  // library implementations. The result lies in 0 to n - 1, so n must not be zero.
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 3000; ++round) {
    // First a name given twice whose tags run on to a second `">`, asked for with it.
    std::u16string xml =
        round == 0 ? u"<variable name=\"A\">B\">1</variable><variable name=\"A\">B\">2</variable>"
                   : u"";
    // Round 0 keeps its fixed text, and later rounds join 0 to 23 pieces. In round 0 the name A
    // gives B">1, while the longer name A">B gives 1.
    for (std::size_t n = round == 0 ? 0 : below(24); n > 0; --n) {
      xml += pieces[below(std::size(pieces))];
    }
    // Names from the pieces, and every text between a quote and a later quote of the data.
    std::vector<std::u16string> names = {u"", u"A", u"a\">", u"\"", u"A\">B", u"DagensDato"};
    for (std::size_t n = below(4); n > 0; --n) {
      names.push_back(pieces[below(std::size(pieces))] + pieces[below(std::size(pieces))]);
    }
    // Pairs each quote with every later one, not just the next, so names that run across whole
    // tags are asked for too. Two adjacent quotes give the empty name.
    for (std::size_t q = xml.find(u'"'); q != std::u16string::npos; q = xml.find(u'"', q + 1)) {
      for (std::size_t r = xml.find(u'"', q + 1); r != std::u16string::npos;
           r = xml.find(u'"', r + 1)) {
        names.push_back(xml.substr(q + 1, r - q - 1));
      }
    }
    // Names that the data's bytes cannot hold as they stand.
    names.insert(names.end(), {u"\u0150", u"\xD800", u"\u00f8\xDC00"});
    const PlaceholderValues values(xml, noSettings, u"");
    // Without entities, CDATA and comments, reading the data as XML finds the same (a data
    // with a comment is compared as written only).
    const PlaceholderValues decoded(xml, noSettings, u"", true);
    // The same data as the files that hold it, kept as their bytes or units.
    std::vector<TemplateText> files;
    const std::string utf8 = Utf16ToUtf8(xml);
    files.push_back(TemplateFromFileBytes(utf8));
    files.push_back(TemplateFromFileBytes("\xEF\xBB\xBF" + utf8));
    files.push_back(TemplateFromFileBytes("\xFF\xFE" + EncodeUtf16(xml, false)));
    // The ANSI form joins the comparison only when the code page can hold the whole text.
    if (const auto ansi = EncodeAnsi(xml)) {
      files.push_back(TemplateFromFileBytes(*ansi));
    }
    for (const auto& name : names) {
      ASSERT_EQ(values.Find(name).value, DirectXmlValue(xml, name)) << round;
      if (xml.find(u"<!--") == std::u16string::npos) {
        ASSERT_EQ(decoded.Find(name).value, DirectXmlValue(xml, name)) << round;
      }
      for (const TemplateText& file : files) {
        // Made anew for each name, while the values above answer all the names in turn. Their
        // agreement also shows that an answer does not depend on what was asked before.
        const PlaceholderValues fromFile(file, noSettings, u"");
        ASSERT_EQ(fromFile.Find(name).value, DirectXmlValue(xml, name)) << round;
        const XmlValueNotes notes = values.NotesFor(name);
        const XmlValueNotes notesFromFile = fromFile.NotesFor(name);
        ASSERT_EQ(notes.repeated, DirectRepeated(xml, name)) << round;
        ASSERT_EQ(notes.inComment, DirectCommented(xml, name)) << round;
        ASSERT_EQ(notesFromFile.repeated, notes.repeated) << round;
        ASSERT_EQ(notesFromFile.inComment, notes.inComment) << round;
        ASSERT_EQ(notesFromFile.markupAsWritten, notes.markupAsWritten) << round;
        ASSERT_EQ(fromFile.HasXmlVariables(), values.HasXmlVariables()) << round;
      }
    }
  }
}

// An export written by an XML library: entities, character references, CDATA, a tag inside a
// comment and a name given twice.
TEST(PlaceholderValues, ReadAsXmlOnRequestAndAsWrittenByDefault) {
  const std::u16string xml = ReadAllText(test::TestDataFile(u"ordre-entiteter.xml"));
  const test::SettingsInMemory noSettings;
  const PlaceholderValues written(xml, noSettings, u"");
  const PlaceholderValues decoded(xml, noSettings, u"", true);
  const struct {
    std::u16string name;
    std::u16string asWritten;
    std::u16string asXml;
  } cases[] = {
      {u"Kunde", u"Gammel kunde", u"Hansen & S\u00f8nn AS"},
      {u"Vare", u"<![CDATA[Brunost <G35> & flatbr&oslash;d]]>", u"Brunost <G35> & flatbr&oslash;d"},
      {u"Merknad", u"&lt;Skj&#xF8;rt&gt; &quot;Haster&quot; &apos;Ja&apos; &copy;",
       u"<Skj\u00f8rt> \"Haster\" 'Ja' &copy;"},
      {u"Ordrenr", u"40117", u"40117"},
  };
  // The file kept as its bytes reads alike, either way.
  const TemplateText file =
      TemplateFromFileBytes(ReadFileBytes(test::TestDataFile(u"ordre-entiteter.xml")));
  // If the file were held as UTF-16 units, the two lookups below would not exercise the search in
  // bytes.
  ASSERT_FALSE(file.inUnits);
  const PlaceholderValues writtenFromFile(file, noSettings, u"");
  const PlaceholderValues decodedFromFile(file, noSettings, u"", true);
  for (const auto& c : cases) {
    EXPECT_EQ(written.Find(c.name).value, c.asWritten);
    EXPECT_EQ(decoded.Find(c.name).value, c.asXml);
    EXPECT_EQ(writtenFromFile.Find(c.name).value, c.asWritten);
    EXPECT_EQ(decodedFromFile.Find(c.name).value, c.asXml);
  }
  for (const PlaceholderValues* values : {&written, &writtenFromFile}) {
    EXPECT_TRUE(values->NotesFor(u"Kunde").inComment);
    // The note concerns the value found, and the text from the comment holds no markup. Vare is
    // flagged for its CDATA and Merknad for its references.
    EXPECT_FALSE(values->NotesFor(u"Kunde").markupAsWritten);
    EXPECT_TRUE(values->NotesFor(u"Vare").markupAsWritten);
    EXPECT_TRUE(values->NotesFor(u"Merknad").markupAsWritten);
    EXPECT_FALSE(values->NotesFor(u"Ordrenr").markupAsWritten);
    EXPECT_TRUE(values->NotesFor(u"Ordrenr").repeated);
    EXPECT_TRUE(values->HasXmlVariables());
  }
  // Decoding removes the comment note, since a tag in a comment is no longer the one found, but a
  // name given twice is still reported.
  for (const PlaceholderValues* values : {&decoded, &decodedFromFile}) {
    EXPECT_TRUE(values->NotesFor(u"Ordrenr").repeated);
    EXPECT_FALSE(values->NotesFor(u"Kunde").inComment);
  }
}

TEST(PlaceholderValues, ReferencesThatAreNoneStayAsWritten) {
  // Decoding makes a single pass: the ampersand made from the first reference is not read again
  // with the amp; after it. Hexadecimal needs a small x, so 42 gives B but the form with X stays.
  // Zero, the surrogate D800 and 110000, which is past the last code point 10FFFF, are not
  // characters and stay. 1F600 becomes the two units D83D and DE00.
  const struct {
    std::u16string text;
    std::u16string decoded;
  } cases[] = {
      {u"A &amp;amp; B", u"A &amp; B"},
      {u"&#65;&#x42;&#X43;", u"AB&#X43;"},
      {u"&#0; &#xD800; &#x110000; &#; &#x; &nbsp; & ;",
       u"&#0; &#xD800; &#x110000; &#; &#x; &nbsp; & ;"},
      {u"&#x1F600;", u"\U0001F600"},
      {u"no end &amp", u"no end &amp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeXmlReferences(c.text), c.decoded);
  }
}

TEST(PlaceholderValues, DataInAnotherShapeHoldsNoVariables) {
  const test::SettingsInMemory noSettings;
  const std::u16string xml = ReadAllText(test::TestDataFile(u"despatch-advice.xml"));
  EXPECT_FALSE(PlaceholderValues(xml, noSettings, u"").HasXmlVariables());
  // Read as XML, a variable that stands only inside a comment does not count as one.
  EXPECT_FALSE(
      PlaceholderValues(u"<!-- <variable name=\"A\">a</variable> -->", noSettings, u"", true)
          .HasXmlVariables());
}

TEST(PlaceholderValues, AMissingSettingsFileGivesAnEmptyValueAndIsNotCreated) {
  test::TempDir dir;
  const TIniFile ini(dir.File(u"finnes-ikke.ini"));
  // Asks for B, which the data lacks, so that the lookup really goes on to the settings file.
  EXPECT_EQ(PlaceholderValues(u"<variable name=\"A\">a</variable>", ini, u"").Find(u"B").value,
            u"");
  EXPECT_FALSE(test::Exists(dir.File(u"finnes-ikke.ini")));
}

}  // namespace
}  // namespace tandrel
