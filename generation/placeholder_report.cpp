#include "generation/placeholder_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "generation/encoding_name.h"
#include "generation/expansion.h"
#include "generation/expansion_rules.h"
#include "platform/exceptions.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// The template's placeholders as the first passes pair its brackets: each "[" with the first
// "]" after it, going on after that "]". By the name in upper case: its placeholders and the
// line of the first of them.
struct PlaceholdersByName {
  std::unordered_map<std::u16string, TemplateScan::Ask> names;
  std::size_t unclosedLine = 0;
};

// Counted by exact spelling first, so that each spelling is decoded and put in upper case
// once, however often it stands in the template.
template <typename Unit, typename Decode>
PlaceholdersByName ScanTemplate(std::basic_string_view<Unit> text, const Decode& decode) {
  using View = std::basic_string_view<Unit>;
  PlaceholdersByName scan;
  std::unordered_map<View, TemplateScan::Ask> bySpelling;
  LineCounter<Unit> lines(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(Unit('['), from);
    if (open == View::npos) {
      break;
    }
    const std::size_t close = text.find(Unit(']'), open + 1);
    if (close == View::npos) {
      scan.unclosedLine = lines.LineAt(open);
      break;
    }
    auto& found = bySpelling[text.substr(open + 1, close - open - 1)];
    if (found.count++ == 0) {
      found.line = static_cast<std::uint32_t>(lines.LineAt(open));
    }
    from = close + 1;
  }
  for (const auto& [spelling, found] : bySpelling) {
    auto& name = scan.names[AnsiUpperCase(decode(spelling))];
    name.line = name.count == 0 ? found.line : std::min(name.line, found.line);
    name.count += found.count;
  }
  return scan;
}

PlaceholdersByName ScanTemplate(const TemplateText& templateText) {
  if (templateText.inUnits) {
    return ScanTemplate(std::u16string_view(templateText.units),
                        [](std::u16string_view spelling) { return std::u16string(spelling); });
  }
  return ScanTemplate(std::string_view(templateText.bytes),
                      [&](std::string_view spelling) { return templateText.Decoded(spelling); });
}

void KeepAt(std::deque<PlaceholderUse>& placeholders, std::size_t at, std::size_t from) {
  if (at != from) {
    placeholders[at] = std::move(placeholders[from]);
  }
}

// The names a filling asked for, in their order: the ask of each note kept, and the spelling
// of each ask whose note was not kept.
struct Asks {
  std::size_t count = 0;
  std::deque<std::size_t> ofNotes;  // by note, the number of its ask
  // The spellings of the others, one after the other, and their sizes (a name is shorter
  // than the template or the value it stands in): deques, which a long template's many
  // names, one by one, fill without copying.
  std::deque<char16_t> unnoted;
  std::deque<std::uint32_t> unnotedSizes;

  void AddUnnoted(std::u16string_view name) {
    unnoted.insert(unnoted.end(), name.begin(), name.end());
    unnotedSizes.push_back(static_cast<std::uint32_t>(name.size()));
  }
};

// The spellings of the asks whose note was not kept, in their order.
class UnnotedNames {
 public:
  explicit UnnotedNames(const Asks& asks) : asks_(asks) {}

  std::u16string Next() {
    const auto from = asks_.unnoted.begin() + static_cast<std::ptrdiff_t>(at_);
    const std::uint32_t size = asks_.unnotedSizes[next_++];
    at_ += size;
    return std::u16string(from, from + size);
  }
  void Skip() { at_ += asks_.unnotedSizes[next_++]; }

 private:
  const Asks& asks_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

// Keeps the first ask of each name, with its count and line: as the walk counted them, or
// else from a scan of its own. Gives the line of a "[" of the template left open.
std::size_t CountPlaceholders(const TemplateText& templateText,
                              const std::optional<TemplateScan>& counted, const Asks& asks,
                              bool listTaken, FilledTemplate& filled) {
  std::deque<PlaceholderUse>& placeholders = filled.placeholders;
  std::size_t kept = 0;
  if (counted && counted->asks.size() == asks.count) {
    std::size_t note = 0;
    UnnotedNames unnoted(asks);
    for (std::size_t ask = 0; ask < asks.count; ++ask) {
      const TemplateScan::Ask& scanned = counted->asks[ask];
      if (note == placeholders.size() || asks.ofNotes[note] != ask) {
        if (scanned.first && listTaken) {
          filled.alsoTaken.push_back(unnoted.Next());
        } else {
          unnoted.Skip();
        }
        continue;
      }
      if (scanned.first) {
        placeholders[note].count = scanned.count;
        placeholders[note].line = scanned.line;
        KeepAt(placeholders, kept++, note);
      }
      ++note;
    }
    placeholders.resize(kept);
    return counted->unclosedLine;
  }
  const PlaceholdersByName scan = ScanTemplate(templateText);
  std::unordered_set<std::u16string> taken;
  std::size_t note = 0;
  UnnotedNames unnoted(asks);
  for (std::size_t ask = 0; ask < asks.count; ++ask) {
    const bool noted = note < placeholders.size() && asks.ofNotes[note] == ask;
    if (!noted) {
      std::u16string name = unnoted.Next();
      if (taken.insert(AnsiUpperCase(name)).second && listTaken) {
        filled.alsoTaken.push_back(std::move(name));
      }
      continue;
    }
    std::u16string upper = AnsiUpperCase(placeholders[note].name);
    if (const auto it = scan.names.find(upper); it != scan.names.end()) {
      placeholders[note].count = it->second.count;
      placeholders[note].line = it->second.line;
    }
    // A name that a value brings back after its first pass is asked again; note it once.
    if (taken.insert(std::move(upper)).second) {
      KeepAt(placeholders, kept++, note);
    }
    ++note;
  }
  placeholders.resize(kept);
  return scan.unclosedLine;
}

// Whether a filling that notes only what notes names notes this value.
bool Noted(PlaceholderNotes notes, const PlaceholderValue& found) {
  return notes == PlaceholderNotes::kEveryName || found.source == ValueSource::None ||
         found.value.find(u'[') != std::u16string::npos ||
         (notes == PlaceholderNotes::kProblemsAndValuesBeyondAscii &&
          AsciiPrefixLength(found.value) < found.value.size());
}

std::u16string Where(std::size_t line) {
  std::u16string where;
  if (line > 0) {
    where = u" p\u00e5 linje ";
    where += DecimalText(line);
  }
  return where;
}

// The text as messages quote it: control characters escaped, cut to maxLength characters.
std::u16string Excerpt(std::u16string_view text, std::size_t maxLength = 60) {
  std::u16string excerpt = EscapeControls(text.substr(0, std::min(text.size(), maxLength)));
  if (text.size() > maxLength) {
    excerpt += u'\u2026';
  }
  return excerpt;
}

// A name that holds a line break or a "[" is the mark of a "[" without its own "]": it
// took everything up to the next "]" as the name, a placeholder at the end of it too.
std::u16string Swallowed(const FilledTemplate& filled, const PlaceholderUse& use,
                         bool withOutcome) {
  std::u16string problem(u"\u00ab[\u00bb");
  if (use.line > 0) {
    problem += Where(use.line);
  } else {
    // The value that brought the "[" in: the one whose text after a "[" and the name begin
    // alike.
    const auto owner = std::find_if(
        filled.placeholders.begin(), filled.placeholders.end(), [&](const PlaceholderUse& other) {
          for (std::size_t at = other.value.find(u'['); at != std::u16string::npos;
               at = other.value.find(u'[', at + 1)) {
            const std::u16string_view tail = std::u16string_view(other.value).substr(at + 1);
            if (tail.starts_with(use.name) || std::u16string_view(use.name).starts_with(tail)) {
              return true;
            }
          }
          return false;
        });
    problem += owner == filled.placeholders.end()
                   ? std::u16string(u" fra en verdi")
                   : u" i verdien av [" + ShortenToOneLine(owner->name) + u"]";
  }
  problem += u" har ingen egen \u00ab]\u00bb og tok med seg " + DecimalText(use.name.size()) +
             u" tegn frem til neste \u00ab]\u00bb";
  if (const std::size_t inner = use.name.rfind(u'['); inner != std::u16string::npos) {
    problem += u", ogs\u00e5 plassholderen [" + Excerpt(use.name.substr(inner + 1), 40) + u"]";
  }
  problem += u": \u00ab[" + Excerpt(use.name) + u"]\u00bb";
  if (withOutcome) {
    problem += u"; alt dette er fjernet";
  }
  return problem;
}

// Each placeholder without a value and a "[" left open, one text each; withOutcome adds
// what a run that goes on does about it.
std::vector<std::u16string> Problems(const FilledTemplate& filled, bool withOutcome) {
  std::vector<std::u16string> problems;
  for (const auto& use : filled.placeholders) {
    if (use.source == ValueSource::None &&
        use.name.find_first_of(u"[\r\n") != std::u16string::npos) {
      problems.push_back(Swallowed(filled, use, withOutcome));
    } else if (use.source == ValueSource::None) {
      std::u16string problem(u"[");
      problem += ShortenToOneLine(use.name);
      problem += u"]";
      problem += use.line > 0 ? Where(use.line) : u" fra en verdi";
      problem += u" har ingen verdi";
      if (withOutcome) {
        problem += u" og er fjernet";
      }
      problems.push_back(std::move(problem));
    }
  }
  if (filled.unclosed) {
    std::u16string problem(u"\u00ab[\u00bb");
    if (!filled.unclosed->inValueOf.empty()) {
      problem += u" i verdien av [";
      problem += ShortenToOneLine(filled.unclosed->inValueOf);
      problem += u"]";
    }
    problem += Where(filled.unclosed->line);
    problem += u" har ingen \u00ab]\u00bb";
    if (withOutcome) {
      problem += u"; teksten fra den st\u00e5r som den er";
    }
    problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace

bool FilledTemplate::Complete() const {
  if (unclosed || !selfReference.empty()) {
    return false;
  }
  for (const auto& use : placeholders) {
    if (use.source == ValueSource::None) {
      return false;
    }
  }
  return true;
}

FilledTemplate FillTemplate(const TemplateText& templateText, const PlaceholderValues& values,
                            PlaceholderNotes notes, bool listTaken) {
  FilledTemplate filled;
  Asks asks;
  const PlaceholderLookup noting = [&](const std::u16string& name) {
    PlaceholderValue found = values.Find(name);
    bool noted = Noted(notes, found);
    XmlValueNotes xmlNotes;
    // Markup is an "&" or a CDATA marker, whose brackets a noted value has already shown.
    // Looked for in one walk over the value: a long template asks for many.
    if (found.source == ValueSource::Xml &&
        (noted || std::any_of(found.value.begin(), found.value.end(),
                              [](char16_t c) { return c == u'&' || c == u']'; }))) {
      xmlNotes = values.NotesFor(name);
      noted = noted || xmlNotes.markupAsWritten;
    }
    if (noted) {
      filled.placeholders.push_back({name, 0, 0, found.source, found.value, xmlNotes});
      asks.ofNotes.push_back(asks.count);
    } else {
      asks.AddUnnoted(name);
    }
    ++asks.count;
    return std::move(found.value);
  };
  try {
    filled.text.emplace(templateText, noting, kMaxExpandedBytes);
  } catch (const EPlaceholderLoop& loop) {
    filled.selfReference = loop.Message();
  }
  // The walk over a well-formed template has counted its names already.
  std::optional<TemplateScan> counted;
  if (filled.text) {
    counted = filled.text->TakeTemplateScan();
  }
  const std::size_t unclosedLine =
      CountPlaceholders(templateText, counted, asks, listTaken, filled);

  // Said only when it is why a placeholder goes without a value.
  filled.dataWithoutVariables =
      !values.HasXmlVariables() &&
      std::any_of(filled.placeholders.begin(), filled.placeholders.end(),
                  [](const PlaceholderUse& use) { return use.source == ValueSource::None; });
  // The filling stops at the first "[" with no "]" after it, so a "[" left in the text is
  // one; it stands in the template, or a value brought it in.
  if (filled.text && filled.text->LeavesOpenBracket()) {
    UnclosedBracket unclosed{unclosedLine, {}};
    if (unclosedLine == 0) {
      for (const auto& use : filled.placeholders) {
        if (use.value.find(u'[') != std::u16string::npos) {
          unclosed = {use.line, use.name};
          break;
        }
      }
    }
    filled.unclosed = unclosed;
  }
  return filled;
}

namespace {

const PlaceholderUse& FirstWithoutValue(const FilledTemplate& filled) {
  return *std::find_if(filled.placeholders.begin(), filled.placeholders.end(),
                       [](const PlaceholderUse& use) { return use.source == ValueSource::None; });
}

}  // namespace

std::vector<std::u16string> TemplateWarnings(const FilledTemplate& filled) {
  std::vector<std::u16string> warnings = Problems(filled, true);
  if (filled.dataWithoutVariables) {
    warnings.push_back(
        u"Datafilen har ingen <variable name=\"\u2026\">, s\u00e5 ingen plassholder "
        u"f\u00e5r verdi fra den; verdiene ventes som <variable name=\"" +
        ShortenToOneLine(FirstWithoutValue(filled).name, 40) + u"\">\u2026</variable>");
  }
  return warnings;
}

std::u16string XmlNotesText(const XmlValueNotes& notes) {
  std::u16string text;
  const auto add = [&text](const char16_t* note) {
    text += (text.empty() ? u"" : u"; ") + std::u16string(note);
  };
  if (notes.markupAsWritten) {
    add(u"skrives som den st\u00e5r, med XML-koder (TolkXml=1 eller --decode-xml tolker dem)");
  }
  if (notes.inComment) {
    add(u"st\u00e5r i en XML-kommentar (TolkXml=1 eller --decode-xml hopper over den)");
  }
  if (notes.repeated) {
    add(u"navnet st\u00e5r flere ganger i XML-filen; den f\u00f8rste gjelder");
  }
  return text;
}

std::u16string UnencodableValueText(const PlaceholderUse& use, TextEncoding encoding) {
  const auto character = FirstUnencodable(use.value, encoding);
  if (!character) {
    return {};
  }
  return u"verdien av [" + ShortenToOneLine(use.name) + u"] har tegnet " +
         CharacterText(*character) + u", som malens tegnsett (" + EncodingName(encoding) +
         u") ikke har (Tegnsett=Mal)";
}

void RefuseUnlessSound(const FilledTemplate& filled, bool strict) {
  if (!filled.selfReference.empty()) {
    throw EPlaceholderLoop(filled.selfReference);
  }
  if (!strict) {
    return;
  }
  const auto problems = Problems(filled, false);
  if (problems.empty()) {
    return;
  }
  std::u16string message = u"Printerfilen er ikke skrevet: ";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    message += (i > 0 ? u", " : u"") + problems[i];
  }
  throw EPlaceholdersWithoutValue(message);
}

}  // namespace tandrel
