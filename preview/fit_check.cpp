/*
 * Finds values that overrun the print width, the label length or a text block, by measuring the
 * filled file and, when needed, the template with its placeholders emptied. Reading a template
 * gives each field data command an ordinal, and that ordinal pairs a template field with its
 * extent in either measurement. FitCheck works in two stages, one call per template and then one
 * per filled file, and turns an Exception from either into a note. The files of one template share
 * one emptied measurement, which tells an overrun caused by a value from one the template already
 * has.
 */
#include "preview/fit_check.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/exceptions.h"
#include "platform/text_case.h"
#include "platform/unicode.h"
#include "preview/label_text.h"
#include "preview/zpl_renderer.h"

namespace tandrel {

namespace {

// Works on UTF-16 templates and on printer file bytes alike, so both sides count fields by the
// same rule.
template <typename Unit>
bool IsFieldData(std::basic_string_view<Unit> text, std::size_t at) {
  if (at + 2 >= text.size() || text[at] != Unit('^') ||
      (text[at + 1] != Unit('F') && text[at + 1] != Unit('f'))) {
    return false;
  }
  const Unit kind = text[at + 2];
  return kind == Unit('D') || kind == Unit('d') || kind == Unit('V') || kind == Unit('v');
}

// Must agree with the count ReadFitTemplate makes, since FitWarnings compares the two before it
// trusts an ordinal.
std::size_t CountFields(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find('^'); at != std::string_view::npos; at = text.find('^', at + 1)) {
    count += IsFieldData(text, at) ? 1u : 0u;
  }
  return count;
}

// Three names give "[A], [B] og [C]", two give "[A] og [B]".
std::u16string Joined(const std::vector<std::u16string>& names) {
  std::u16string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? u"" : i + 1 == names.size() ? u" og " : u", ";
    text += names[i];
  }
  return text;
}

// A number with its noun: "1 punkt", "37 punkter".
std::u16string Counted(int number, std::u16string_view one, std::u16string_view many) {
  return DecimalText(static_cast<std::size_t>(number)) + u" " +
         std::u16string(number == 1 ? one : many);
}

std::u16string NotCheckedText(const Exception& error) {
  return u"Om verdiene f\u00e5r plass p\u00e5 etiketten, er ikke sjekket: " + error.Message();
}

}  // namespace

FitTemplate ReadFitTemplate(std::u16string_view text) {
  FitTemplate result;
  if (text.find(u"^XA") == std::u16string_view::npos) {
    return result;
  }
  std::size_t line = 1;
  std::size_t counted = 0;
  // The line of a position, the positions asked in order: a line feed, or a carriage
  // return not followed by one, ends a line.
  const auto lineAt = [&](std::size_t position) {
    // Continues from where the last call stopped, so the whole template is scanned once; a smaller
    // position than before would get a line that is too high. In a CR LF pair only the line feed
    // counts.
    for (; counted < position; ++counted) {
      if (text[counted] == u'\n' ||
          (text[counted] == u'\r' && (counted + 1 >= text.size() || text[counted + 1] != u'\n'))) {
        ++line;
      }
    }
    return line;
  };
  std::u16string emptied;
  std::size_t copied = 0;
  for (std::size_t at = text.find(u'^'); at != std::u16string_view::npos;
       at = text.find(u'^', at + 1)) {
    if (!IsFieldData(text, at)) {
      continue;
    }
    FitTemplate::Field field;
    // Fields without placeholders use up an ordinal too, though they are not kept, because the
    // measured files number them as well.
    field.ordinal = result.fieldCount++;
    field.line = lineAt(at);
    // A field's data runs to the next caret or, when find gives npos, to the end of the text.
    const std::size_t end = std::min(text.find(u'^', at + 1), text.size());
    for (std::size_t open = text.find(u'[', at); open < end; open = text.find(u'[', open + 1)) {
      const std::size_t close = text.find_first_of(u"[]", open + 1);
      // An opening bracket met before the closing one starts over: in "[a[b]" only "[b]" is a
      // placeholder. An empty "[]" is left as text.
      if (close < end && text[close] == u']' && close > open + 1) {
        field.placeholders.emplace_back(text.substr(open, close + 1 - open));
        // Copies what lies between the previous placeholder and this one, so the emptied text
        // loses the brackets and the name but nothing else.
        emptied.append(text.substr(copied, open - copied));
        copied = close + 1;
      }
    }
    if (!field.placeholders.empty()) {
      result.fields.push_back(std::move(field));
    }
  }
  if (result.fields.empty()) {
    return result;
  }
  emptied.append(text.substr(copied));
  result.emptied = std::make_shared<FitTemplate::Emptied>(Utf16ToUtf8(emptied));
  return result;
}

// The lock is held while measuring, so threads that ask at the same time wait for one result. Once
// measured, the fields no longer change, which keeps the returned reference good after the lock is
// released; options passed in later calls have no effect.
const std::vector<FieldExtent>& FitTemplate::Emptied::Fields(const PreviewOptions& options) {
  const std::lock_guard lock(mutex_);
  if (!measured_) {
    ZplRenderer measure(options, true);
    measure.Run(text_);
    fields_ = measure.Fields();
    // Set last, so that an exception from Run leaves the flag false.
    measured_ = true;
  }
  return fields_;
}

std::function<FitNotes(const std::u16string&)> FitCheck(const PreviewOptions& options) {
  // The check only advises: a label that cannot be measured (a font of the preview missing, a
  // barcode that cannot be made) still prints, with a note that it was not checked.
  return [options](const std::u16string& templateText) -> FitNotes {
    std::shared_ptr<const FitTemplate> fit;
    try {
      fit = std::make_shared<const FitTemplate>(ReadFitTemplate(templateText));
    } catch (const Exception& error) {
      // The text is built here and held by value, because the error is gone once the catch block
      // ends.
      return
          [reason = NotCheckedText(error)](std::string_view, const std::vector<std::u16string>&) {
            return std::vector<std::u16string>{reason};
          };
    }
    if (fit->fields.empty()) {
      // Becomes an empty std::function, which the caller must test for before calling it.
      return nullptr;
    }
    // Sharing fit keeps the template and its cached measurement alive for as long as any copy of
    // this function exists.
    return [fit, options](std::string_view printerFile, const std::vector<std::u16string>& taken) {
      try {
        return FitWarnings(*fit, printerFile, taken, options);
      } catch (const Exception& error) {
        return std::vector<std::u16string>{NotCheckedText(error)};
      }
    };
  };
}

std::vector<std::u16string> FitWarnings(const FitTemplate& fitTemplate,
                                        std::string_view printerFile,
                                        const std::vector<std::u16string>& taken,
                                        const PreviewOptions& options) {
  std::vector<std::u16string> warnings;
  if (fitTemplate.fields.empty()) {
    return warnings;
  }
  // The emptied template is measured when a filled field passes a limit, and whenever its
  // measuring could fail (a face not yet read): a template the preview cannot measure gives
  // every filled file the note of that failure, as if it were measured first.
  FitTemplate::Emptied& emptied = *fitTemplate.emptied;
  // With a different number of fields an ordinal may point at another field, so no warning is
  // given rather than one with the wrong name.
  if (CountFields(printerFile) != fitTemplate.fieldCount) {
    if (!BothFacesRead()) {
      emptied.Fields(options);
    }
    return warnings;
  }
  ZplRenderer measure(options, true);
  try {
    measure.Run(printerFile);
  } catch (const Exception&) {
    // If the emptied template fails as well, its exception leaves from here and replaces the
    // file's own; otherwise the file's own is rethrown.
    emptied.Fields(options);
    throw;
  }
  if (!BothFacesRead()) {
    emptied.Fields(options);
  }
  const Preview labels = measure.TakePreview();
  // Looked up by name and by ordinal, so that a long template costs no more per field.
  std::unordered_set<std::u16string> takenNames;
  for (const std::u16string& name : taken) {
    takenNames.insert(AnsiUpperCase(name));
  }
  // The map points into the vector it is given, so that vector must outlive the map unchanged. The
  // first extent with an ordinal wins.
  const auto byOrdinal = [](const std::vector<FieldExtent>& fields) {
    std::unordered_map<std::size_t, const FieldExtent*> found;
    for (const FieldExtent& field : fields) {
      found.try_emplace(field.ordinal, &field);
    }
    return found;
  };
  const auto extents = byOrdinal(measure.Fields());
  std::optional<std::unordered_map<std::size_t, const FieldExtent*>> emptiedFields;
  for (const FitTemplate::Field& field : fitTemplate.fields) {
    std::vector<std::u16string> names;
    for (const std::u16string& placeholder : field.placeholders) {
      // Strips the brackets, "[Kunde]" to "Kunde", and compares in upper case, so the case of a
      // name does not matter.
      const bool wasTaken =
          takenNames.contains(AnsiUpperCase(placeholder.substr(1, placeholder.size() - 2)));
      // A placeholder used twice in a field is named once in the warning.
      if (wasTaken && std::find(names.begin(), names.end(), placeholder) == names.end()) {
        names.push_back(placeholder);
      }
    }
    const auto found = extents.find(field.ordinal);
    if (names.empty() || found == extents.end() || found->second->label >= labels.labels.size()) {
      continue;
    }
    const FieldExtent* const extent = found->second;
    const LabelPicture& label = labels.labels[extent->label];
    const bool pastWidth = extent->right > label.width;
    const bool pastLength = extent->bottom > label.height;
    // A field with blockLines of zero is not tested against a block.
    const bool pastBlock = extent->blockLinesNeeded > extent->blockLines && extent->blockLines > 0;
    if (!pastWidth && !pastLength && !pastBlock) {
      continue;
    }
    // The field as the template draws it with its placeholders empty.
    if (!emptiedFields) {
      // Filled at the first field that passes a limit, so a file where everything fits skips this
      // lookup.
      emptiedFields = byOrdinal(emptied.Fields(options));
    }
    FieldExtent design;
    if (const auto empty = emptiedFields->find(field.ordinal); empty != emptiedFields->end()) {
      design = *empty->second;
    }
    const std::u16string subject = (names.size() == 1 ? u"Verdien av " : u"Verdiene av ") +
                                   Joined(names) + u" p\u00e5 malens linje " +
                                   DecimalText(field.line) + u" f\u00e5r ikke plass: ";
    // Warns only when the value reaches further than the emptied field does. With a width of 800
    // and an emptied field ending at 820, a filled one ending at 815 is silent, while one ending
    // at 830 is reported as 30 dots past the width, counted from the label and not from the
    // design.
    if (pastWidth && extent->right > std::max(design.right, label.width)) {
      warnings.push_back(subject + u"feltet g\u00e5r " +
                         Counted(extent->right - label.width, u"punkt", u"punkter") +
                         u" forbi utskriftsbredden (^PW)");
    }
    if (pastLength && extent->bottom > std::max(design.bottom, label.height)) {
      warnings.push_back(subject + u"feltet g\u00e5r " +
                         Counted(extent->bottom - label.height, u"punkt", u"punkter") +
                         u" under etikettlengden (^LL)");
    }
    // A block of 3 lines whose text needs 5 is reported with 2 lines not printed, unless the
    // emptied field already needs 5. A field that breaks several limits gets a warning for each.
    if (pastBlock && extent->blockLinesNeeded > design.blockLinesNeeded) {
      const int dropped = extent->blockLinesNeeded - extent->blockLines;
      warnings.push_back(
          subject + u"tekstblokken (^FB) har " + Counted(extent->blockLines, u"linje", u"linjer") +
          u", teksten trenger " + DecimalText(static_cast<std::size_t>(extent->blockLinesNeeded)) +
          u", s\u00e5 " + Counted(dropped, u"linje", u"linjer") + u" skrives ikke ut");
    }
  }
  return warnings;
}

}  // namespace tandrel
