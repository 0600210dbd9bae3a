#include "generation/placeholder_report.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "generation/expansion.h"
#include "platform/exceptions.h"
#include "platform/text_case.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Counts the lines that the text passes from one position to another: a line feed, or a
// carriage return not followed by one, ends a line.
class LineCounter {
 public:
  explicit LineCounter(std::u16string_view text) : text_(text) {}

  std::size_t LineAt(std::size_t position) {
    for (; at_ < position; ++at_) {
      if (text_[at_] == u'\n' ||
          (text_[at_] == u'\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != u'\n'))) {
        ++line_;
      }
    }
    return line_;
  }

 private:
  std::u16string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

struct TemplatePlaceholder {
  std::size_t count = 0;
  std::size_t line = 0;
};

struct TemplateScan {
  // By the name in upper case.
  std::unordered_map<std::u16string, TemplatePlaceholder> placeholders;
  std::size_t unclosedLine = 0;  // 0 when every "[" of the template has a "]" after it
};

// The template's placeholders as the first passes pair its brackets: each "[" with the first
// "]" after it, going on after that "]". Counted by exact spelling first, so that each
// spelling is put in upper case once, however often it stands in the template.
TemplateScan ScanTemplate(const std::u16string& templateText) {
  const std::u16string_view text(templateText);
  TemplateScan scan;
  std::unordered_map<std::u16string_view, TemplatePlaceholder> bySpelling;
  LineCounter lines(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find(u'[', from);
    if (open == std::u16string_view::npos) {
      break;
    }
    const std::size_t close = text.find(u']', open + 1);
    if (close == std::u16string_view::npos) {
      scan.unclosedLine = lines.LineAt(open);
      break;
    }
    auto& found = bySpelling[text.substr(open + 1, close - open - 1)];
    if (found.count++ == 0) {
      found.line = lines.LineAt(open);
    }
    from = close + 1;
  }
  for (const auto& [spelling, found] : bySpelling) {
    auto& name = scan.placeholders[AnsiUpperCase(spelling)];
    name.line = name.count == 0 ? found.line : std::min(name.line, found.line);
    name.count += found.count;
  }
  return scan;
}

std::u16string Where(std::size_t line) {
  std::u16string where;
  if (line > 0) {
    where = u" p\u00e5 linje ";
    where += DecimalText(line);
  }
  return where;
}

// Each placeholder without a value and a "[" left open, one text each; withOutcome adds
// what a run that goes on does about it.
std::vector<std::u16string> Problems(const FilledTemplate& filled, bool withOutcome) {
  std::vector<std::u16string> problems;
  for (const auto& use : filled.placeholders) {
    if (use.source == ValueSource::None) {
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

FilledTemplate FillTemplate(const std::u16string& templateText, const PlaceholderValues& values) {
  FilledTemplate filled;
  std::unordered_set<std::u16string> taken;
  const PlaceholderLookup noting = [&](const std::u16string& name) {
    PlaceholderValue found = values.Find(name);
    // A name that a value brings back after its first pass is asked again; note it once.
    if (taken.insert(AnsiUpperCase(name)).second) {
      filled.placeholders.push_back({name, 0, 0, found.source, found.value});
    }
    return std::move(found.value);
  };
  try {
    filled.bytes = ExpandPlaceholdersToUtf8(templateText, noting);
  } catch (const EPlaceholderLoop& loop) {
    filled.selfReference = loop.Message();
  }

  const TemplateScan scan = ScanTemplate(templateText);
  for (auto& use : filled.placeholders) {
    if (const auto it = scan.placeholders.find(AnsiUpperCase(use.name));
        it != scan.placeholders.end()) {
      use.count = it->second.count;
      use.line = it->second.line;
    }
  }
  // The filling stops at the first "[" with no "]" after it, so a "[" left in the text is
  // one; it stands in the template, or a value brought it in.
  if (filled.selfReference.empty() && filled.bytes.find('[') != std::string::npos) {
    UnclosedBracket unclosed{scan.unclosedLine, {}};
    if (scan.unclosedLine == 0) {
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

std::vector<std::u16string> TemplateWarnings(const FilledTemplate& filled) {
  return Problems(filled, true);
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

std::u16string ShortenToOneLine(std::u16string_view text, std::size_t maxLength) {
  const std::size_t lineEnd = text.find_first_of(u"\r\n");
  const std::size_t keep = std::min({lineEnd, text.size(), maxLength});
  std::u16string shortened(text.substr(0, keep));
  if (keep < text.size()) {
    shortened += u'\u2026';
  }
  return shortened;
}

}  // namespace tandrel
