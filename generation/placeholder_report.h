// Filling a template while noting what happened to each placeholder: the basis of the
// command line's check report, its warnings and the strict refusal.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/expansion.h"
#include "generation/message_text.h"
#include "generation/placeholder_lookup.h"
#include "generation/template_text.h"
#include "platform/text_file.h"

namespace tandrel {

struct PlaceholderUse {
  std::u16string name;    // as the expansion asked for it: the first spelling
  std::size_t count = 0;  // placeholders of this name in the template, letter case aside
  std::size_t line = 0;   // template line of the first of them; 0 when a value brought it in
  ValueSource source = ValueSource::None;
  std::u16string value;
  XmlValueNotes xmlNotes;  // for a value from the XML data
};

// The "[" at which the filling stopped because no "]" follows it.
struct UnclosedBracket {
  // Its line in the template, or the line of the placeholder whose value brought it in.
  std::size_t line = 0;
  std::u16string inValueOf;  // that placeholder's name; empty when it stands in the template
};

struct FilledTemplate {
  // The template filled, to be written; none after a self-reference.
  std::optional<Filling> text;
  // In the order they were taken; a deque, since a long template takes many, one by one.
  std::deque<PlaceholderUse> placeholders;
  // The names, as first asked, that got a value but were not noted among placeholders (a
  // filling that notes only problems, and lists the others).
  std::vector<std::u16string> alsoTaken;
  std::optional<UnclosedBracket> unclosed;
  // The failure of a placeholder that leads back to itself; text is then not to be used.
  std::u16string selfReference;
  // The template asked for values, but the data holds no <variable name="..."> at all.
  bool dataWithoutVariables = false;

  // Every placeholder got a value, no "[" was left open and nothing refers to itself.
  bool Complete() const;
};

// Which placeholders a filling notes: every name for a report of them, or only what a
// warning or a refusal of the run can name, so that a run of many names keeps few notes.
enum class PlaceholderNotes {
  kEveryName,
  // A name without a value, a value that holds a "[" or XML markup.
  kProblems,
  // The same, and a value beyond ASCII: one that the template's encoding may not hold.
  kProblemsAndValuesBeyondAscii,
};

// Fills the template's placeholders from the values (as the generation run does) and notes
// each placeholder taken (or only those that notes names), where it stands, where its value
// came from, and a "[" left open; listTaken lists the names not noted that got a value in
// alsoTaken, for a check of the filled file that asks for them. The template must stay as it
// is while the filled text is in use.
FilledTemplate FillTemplate(const TemplateText& templateText, const PlaceholderValues& values,
                            PlaceholderNotes notes = PlaceholderNotes::kEveryName,
                            bool listTaken = true);

// One line per placeholder removed for want of a value (for a name that a stray "[" made,
// what it swallowed), for a "[" left open, and for data without any variable.
std::vector<std::u16string> TemplateWarnings(const FilledTemplate& filled);

// The notes on a value taken from the XML data, joined by "; "; empty when there are none.
std::u16string XmlNotesText(const XmlValueNotes& notes);

// What keeps the value from being written in the given encoding (the template's, under
// "Tegnsett=Mal"), in the words of the refused run: "verdien av [Kunde] har tegnet «Ő»
// (U+0150), som malens tegnsett (ANSI) ikke har (Tegnsett=Mal)"; empty when the encoding holds
// every character of the value.
std::u16string UnencodableValueText(const PlaceholderUse& use, TextEncoding encoding);

// Ends the run the way its options demand: a self-reference always (EPlaceholderLoop); under
// strict, anything TemplateWarnings would name (EPlaceholdersWithoutValue, listing them).
void RefuseUnlessSound(const FilledTemplate& filled, bool strict);

}  // namespace tandrel
