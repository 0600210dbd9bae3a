/*
 * Turns a CheckReport into text for people or JSON for programs, and decides whether the check
 * passed. Both forms take the data files in the report's order and get their notes from
 * ValueNotes, so a remark on a value reads the same in either. A data file with a filled template
 * gets its placeholders listed; one without gets only its failure text. The functions share no
 * state: the printer file's encoding is handed down to each helper that needs it.
 */
#include "cli/check_report.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "generation/encoding_name.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// These keys are for programs that read the JSON, while EncodingName words the same encodings for
// people. Changing a key changes the output format.
std::string EncodingKey(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8WithMark:
      return "utf-8-bom";
    case TextEncoding::kUtf16Le:
      return "utf-16le";
    case TextEncoding::kUtf16Be:
      return "utf-16be";
    case TextEncoding::kUtf8WithoutMark:
      return "utf-8";
    case TextEncoding::kAnsi:
      break;
  }
  return "ansi";
}

std::u16string SourceText(ValueSource source) {
  switch (source) {
    case ValueSource::Xml:
      return u"XML";
    case ValueSource::TodaysDate:
      return u"dagens dato";
    case ValueSource::Settings:
      return u"innstillinger [Variabler]";
    case ValueSource::None:
      break;
  }
  return u"ingen: fjernes";
}

// The JSON counterpart of SourceText: a new ValueSource needs a case in both, or it is reported as
// having no value.
std::string SourceKey(ValueSource source) {
  switch (source) {
    case ValueSource::Xml:
      return "xml";
    case ValueSource::TodaysDate:
      return "todaysDate";
    case ValueSource::Settings:
      return "settings";
    case ValueSource::None:
      break;
  }
  return "none";
}

std::u16string InputLine(const char16_t* role, const ReportedInput& input) {
  // The parentheses make the right side a string first; two character pointers cannot be added.
  std::u16string line = role + (u": " + input.path);
  if (input.encoding) {
    line += u" (" + EncodingName(*input.encoding) + u")";
  }
  return line + u"\n";
}

// Rows of cells as columns, each but the last padded to its widest cell.
std::u16string Table(const std::vector<std::array<std::u16string, 6>>& rows) {
  // The widths take a full pass over the rows before any text is made, because a later row may
  // hold the widest cell.
  std::array<std::size_t, 6> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  std::u16string text;
  for (const auto& row : rows) {
    std::u16string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) {
        // Two blanks follow even the widest cell. In a column whose widest cell is "Plassholder"
        // (11), "[Kunde]" (7) gets 11 - 7 + 2 = 6 blanks.
        line.append(widths[c] - row[c].size() + 2, u' ');
      }
    }
    // An empty last cell leaves the padding of the one before it, which is cut here. For a line of
    // blanks only, npos + 1 wraps to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(u' ') + 1);
    text += line + u"\n";
  }
  return text;
}

// The notes on a value: how it was taken from the XML data, and a character the printer
// file's encoding lacks.
std::u16string ValueNotes(const PlaceholderUse& use, std::optional<TextEncoding> printerEncoding) {
  std::u16string notes = XmlNotesText(use.xmlNotes);
  if (printerEncoding) {
    if (std::u16string unencodable = UnencodableValueText(use, *printerEncoding);
        !unencodable.empty()) {
      // The separator is added only when XML notes come before it, so a single note stands alone.
      notes += (notes.empty() ? u"" : u"; ") + unencodable;
    }
  }
  return notes;
}

// Every value can be written in the printer file's encoding.
bool Encodable(const FilledTemplate& filled, std::optional<TextEncoding> printerEncoding) {
  // Without a printer encoding to test against, every value passes.
  return !printerEncoding ||
         std::none_of(filled.placeholders.begin(), filled.placeholders.end(),
                      [&](const PlaceholderUse& use) {
                        return !UnencodableValueText(use, *printerEncoding).empty();
                      });
}

std::u16string FilledText(const FilledTemplate& filled,
                          std::optional<TextEncoding> printerEncoding) {
  // The column of notes is there only when a value has one.
  std::vector<std::array<std::u16string, 6>> rows = {
      {u"Plassholder", u"Antall", u"Linje", u"Kilde", u"Verdi", u""}};
  // Counts placeholders with a source, not those with text: one that the XML data fills with an
  // empty value still counts.
  std::size_t withValue = 0;
  for (const auto& use : filled.placeholders) {
    std::u16string name(u"[");
    // The name is shortened before the closing bracket is added, so a long name cannot lose its
    // bracket.
    name += ShortenToOneLine(use.name, 40);
    name += u']';
    // A line number of 0 marks a placeholder that has no line in the template because it came in
    // with another value; it shows as "(verdi)".
    rows.push_back({std::move(name), DecimalText(use.count),
                    use.line > 0 ? DecimalText(use.line) : u"(verdi)", SourceText(use.source),
                    ShortenToOneLine(use.value), ValueNotes(use, printerEncoding)});
    withValue += use.source == ValueSource::None ? 0 : 1;
    // The heading can still change here because Table measures the columns only after the loop.
    if (!rows.back()[5].empty()) {
      rows.front()[5] = u"Merknad";
    }
  }
  std::u16string text = Table(rows);
  for (const auto& warning : TemplateWarnings(filled)) {
    // Warnings are picked by how their text begins, so these two beginnings must follow the
    // wording TemplateWarnings uses. A warning with another beginning is left out of the text.
    if (warning.starts_with(u"\u00ab[\u00bb") || warning.starts_with(u"Datafilen ")) {
      text += warning + u"\n";
    }
  }
  if (!filled.selfReference.empty()) {
    text += u"Selvreferanse: " + filled.selfReference + u"\n";
  }
  text += DecimalText(withValue) + u" av " + DecimalText(filled.placeholders.size()) +
          u" plassholdere f\u00e5r en verdi.\n";
  return text;
}

nlohmann::ordered_json InputJson(const ReportedInput& input) {
  // The encoding is null, not absent, when it is unknown, so readers find the key on every input.
  nlohmann::ordered_json json = {{"path", Utf16ToUtf8(input.path)}, {"encoding", nullptr}};
  if (input.encoding) {
    json["encoding"] = EncodingKey(*input.encoding);
  }
  return json;
}

// Names and values are given in full here, while the table for people shortens them to one line.
nlohmann::ordered_json FilledJson(const FilledTemplate& filled,
                                  std::optional<TextEncoding> printerEncoding) {
  nlohmann::ordered_json placeholders = nlohmann::ordered_json::array();
  for (const auto& use : filled.placeholders) {
    // Both arms of the choice for "line" need a common type, so the number is wrapped as JSON and
    // nullptr converts to a JSON null.
    placeholders.push_back({{"name", Utf16ToUtf8(use.name)},
                            {"count", use.count},
                            {"line", use.line > 0 ? nlohmann::ordered_json(use.line) : nullptr},
                            {"source", SourceKey(use.source)},
                            {"value", Utf16ToUtf8(use.value)}});
    // The "notes" key is there only when there is something to say, unlike "line", which is null
    // when it does not apply.
    if (const std::u16string notes = ValueNotes(use, printerEncoding); !notes.empty()) {
      placeholders.back()["notes"] = Utf16ToUtf8(notes);
    }
  }
  // unclosedBracket and selfReference start as null and are overwritten below, which keeps their
  // place in the output. A template whose placeholders all have values is still not complete when
  // one value does not fit the encoding.
  nlohmann::ordered_json json = {
      {"placeholders", placeholders},
      {"unclosedBracket", nullptr},
      {"selfReference", nullptr},
      {"complete", filled.Complete() && Encodable(filled, printerEncoding)}};
  if (filled.dataWithoutVariables) {
    json["noVariables"] = true;
  }
  if (filled.unclosed) {
    json["unclosedBracket"] = {
        {"line",
         filled.unclosed->line > 0 ? nlohmann::ordered_json(filled.unclosed->line) : nullptr},
        {"inValueOf", filled.unclosed->inValueOf.empty()
                          ? nullptr
                          : nlohmann::ordered_json(Utf16ToUtf8(filled.unclosed->inValueOf))}};
  }
  if (!filled.selfReference.empty()) {
    json["selfReference"] = Utf16ToUtf8(filled.selfReference);
  }
  return json;
}

}  // namespace

// No printer counts as no obstacle, and an empty data list passes because all_of is true for an
// empty range. A data file that failed has no filled template, so it makes the report incomplete.
bool CheckReport::Complete() const {
  if (printer && !printer->ready) {
    return false;
  }
  return std::all_of(data.begin(), data.end(), [this](const CheckedData& checked) {
    return checked.filled && checked.filled->Complete() &&
           Encodable(*checked.filled, printerEncoding);
  });
}

std::u16string CheckReportText(const CheckReport& report) {
  std::u16string text = InputLine(u"mal", report.mal) + u"innstillinger: " + report.settingsPath +
                        (report.settingsExist ? u"" : u" (finnes ikke)") + u"\n";
  if (report.printer) {
    text += u"skriver: " + report.printer->name +
            (report.printer->failure.empty()
                 ? u" (" + report.printer->state + u")"
                 : u" (kan ikke n\u00e5s: " + report.printer->failure + u")") +
            u"\n";
  }
  for (const auto& checked : report.data) {
    text += u'\n';
    text += InputLine(u"xml", checked.xml);
    if (checked.filled) {
      text += FilledText(*checked.filled, report.printerEncoding);
      // Going through pointers avoids copying the two lists, and both are printed under the same
      // label.
      for (const auto& notes : {&checked.printerNotes, &checked.dataNotes}) {
        for (const auto& note : *notes) {
          text += u"Merknad: " + note + u"\n";
        }
      }
    } else {
      text += u"Feil: " + checked.failure + u"\n";
    }
  }
  return text;
}

std::u16string CheckReportJson(const CheckReport& report) {
  nlohmann::ordered_json data = nlohmann::ordered_json::array();
  for (const auto& checked : report.data) {
    nlohmann::ordered_json entry = {{"xml", InputJson(checked.xml)}};
    if (checked.filled) {
      // Merges the keys of the filled template into the entry beside "xml" instead of nesting
      // them. An ordered_json keeps the order of insertion, so "xml" stays first.
      entry.update(FilledJson(*checked.filled, report.printerEncoding));
      for (const auto& [key, notes] : {std::pair{"printerNotes", &checked.printerNotes},
                                       std::pair{"dataNotes", &checked.dataNotes}}) {
        if (!notes->empty()) {
          nlohmann::ordered_json list = nlohmann::ordered_json::array();
          for (const auto& note : *notes) {
            list.push_back(Utf16ToUtf8(note));
          }
          entry[key] = list;
        }
      }
    } else {
      // A failed data file has "error" and no "placeholders"; "complete" is set here as well, so
      // that every entry has it.
      entry["error"] = Utf16ToUtf8(checked.failure);
      entry["complete"] = false;
    }
    data.push_back(entry);
  }
  nlohmann::ordered_json json = {
      {"template", InputJson(report.mal)},
      {"settings", {{"path", Utf16ToUtf8(report.settingsPath)}, {"exists", report.settingsExist}}}};
  if (report.printer) {
    nlohmann::ordered_json printer = {{"name", Utf16ToUtf8(report.printer->name)},
                                      {"reachable", report.printer->failure.empty()},
                                      {"ready", report.printer->ready}};
    // Either "state" or "error" is written, matching "reachable" above; a printer can be reachable
    // and still not ready.
    if (report.printer->failure.empty()) {
      printer["state"] = Utf16ToUtf8(report.printer->state);
    } else {
      printer["error"] = Utf16ToUtf8(report.printer->failure);
    }
    json["printer"] = printer;
  }
  // Added after the optional printer so that the data and the overall verdict come last in the
  // output.
  json["data"] = data;
  json["complete"] = report.Complete();
  // The library works in UTF-8, so its text, indented by two blanks, is converted back to the
  // UTF-16 of the command's output.
  return Utf8ToUtf16(json.dump(2)) + u"\n";
}

}  // namespace tandrel
