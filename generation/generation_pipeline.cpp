#include "generation/generation_pipeline.h"

#include <utility>

#include "generation/data_checks.h"
#include "generation/placeholder_lookup.h"
#include "generation/xml_document.h"
#include "generation/xml_warnings.h"
#include "platform/exceptions.h"
#include "platform/text_encoding.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Runs a step; its failure is returned with the input it concerns.
template <typename Step>
std::optional<RunFailure> Try(RunInput input, Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (...) {
    return RunFailure{input, std::current_exception()};
  }
}

// Under "Tegnsett=Mal" a value character that the template's encoding cannot hold refuses
// the run; every character of the template itself can be written back.
void RefuseUnencodable(const FilledTemplate& filled, TextEncoding encoding) {
  for (const auto& use : filled.placeholders) {
    if (std::u16string problem = UnencodableValueText(use, encoding); !problem.empty()) {
      throw EConvertError(u"Printerfilen er ikke skrevet: " + problem);
    }
  }
}

// The largest template whose filled files get the check beside the pipeline's own (such as
// the preview's fit of the values): a few thousand labels. A larger one, a whole batch in one
// file, is filled at the speed of the disk, with a note that it was not checked.
constexpr std::size_t kLargestCheckedTemplate = std::size_t{1} << 20;

}  // namespace

void GenerationPipeline::AddFilledFileNotes(RunOutcome& outcome, bool inTemplateEncoding) const {
  if (filledFileUnchecked_) {
    outcome.printerNotes.push_back(
        u"Malen er st\u00f8rre enn 1 MiB; om verdiene f\u00e5r plass p\u00e5 etiketten, er "
        u"ikke sjekket");
    return;
  }
  if (!filledFileNotes_ || !outcome.filled.text) {
    return;
  }
  std::string printerFile;
  try {
    if (inTemplateEncoding) {
      outcome.filled.text->Write(FilledEncoding::kTemplate,
                                 [&](std::string_view piece) { printerFile.append(piece); });
    } else {
      printerFile = outcome.filled.text->Utf8();
    }
  } catch (const EConvertError&) {
    return;  // a value the template's encoding cannot hold: the run is refused for it
  }
  std::vector<std::u16string> taken = std::move(outcome.filled.alsoTaken);
  for (const PlaceholderUse& use : outcome.filled.placeholders) {
    if (use.source != ValueSource::None) {
      taken.push_back(use.name);
    }
  }
  std::vector<std::u16string> notes = filledFileNotes_(printerFile, taken);
  outcome.printerNotes.insert(outcome.printerNotes.end(), notes.begin(), notes.end());
}

std::string ReadInputFile(const std::u16string& path) {
  return ReadFileBytes(path);
}

GenerationPipeline::GenerationPipeline(const SettingsSource& settings, InputReader read,
                                       bool strict)
    : GenerationPipeline(settings, std::move(read), GenerationOverrides{strict, {}, false}) {}

std::u16string SettingsReadOnce::ReadString(const std::u16string& section,
                                            const std::u16string& key,
                                            const std::u16string& defaultValue) const {
  auto [found, added] = read_.try_emplace({section, key, defaultValue});
  if (added) {
    found->second = settings_.ReadString(section, key, defaultValue);
  }
  return found->second;
}

GenerationPipeline::GenerationPipeline(const SettingsSource& settings, InputReader read,
                                       GenerationOverrides overrides)
    : settings_(settings),
      settingsReadOnce_(settings),
      read_(std::move(read)),
      overrides_(overrides) {}

std::optional<RunFailure> GenerationPipeline::Prepare(const std::u16string& templatePath) {
  settingsReadOnce_.Forget();
  if (auto failure =
          Try(RunInput::kSettings, [&] { options_ = ReadGenerationOptions(settings_); })) {
    return failure;
  }
  options_.strict = options_.strict || overrides_.strict;
  options_.encoding = overrides_.encoding.value_or(options_.encoding);
  options_.decodeXml = options_.decodeXml || overrides_.decodeXml;
  return Try(RunInput::kTemplate, [&] {
    template_ = TemplateFromFileBytes(read_(templatePath));
    traits_ = ReadTemplateTraits(template_);
    const bool checked = traits_.zpl && filledFileCheck_;
    const bool small =
        template_.bytes.size() + 2 * template_.units.size() <= kLargestCheckedTemplate;
    filledFileNotes_ = checked && small ? filledFileCheck_(template_.Decoded()) : nullptr;
    filledFileUnchecked_ = checked && !small;
  });
}

bool GenerationPipeline::WritesInTemplateEncoding() const {
  // A template of plain ASCII whose printer language declares UTF-8 is UTF-8.
  return options_.encoding == OutputEncoding::kTemplate && !DeclaresUtf8(traits_);
}

RunOutcome GenerationPipeline::Run(const std::u16string& dataPath, const SinkOpener* openSink) {
  RunOutcome outcome;
  // The data is kept as its file's bytes, as the template is.
  TemplateText data;
  if ((outcome.failure =
           Try(RunInput::kData, [&] { data = TemplateFromFileBytes(read_(dataPath)); }))) {
    return outcome;
  }
  outcome.dataEncoding = data.encoding;
  // Reading the data as XML and the strict checks of its XML read its decoded text; the
  // values are looked up in the bytes, unless the data is read as XML.
  const bool readAsXml = options_.decodeXml || (options_.strict && openSink != nullptr);
  const std::u16string dataText = readAsXml ? data.Decoded() : std::u16string();
  XmlDocument document;
  if (readAsXml) {
    document = ReadXmlDocument(dataText);
  }
  if (options_.decodeXml && document.fault) {
    outcome.failure = Try(RunInput::kData, [&] { RefuseMalformedXml(*document.fault); });
    return outcome;
  }
  const PlaceholderValues values =
      options_.decodeXml
          ? PlaceholderValues(document.canonical, settingsReadOnce_, options_.todaysDate, true)
          : PlaceholderValues(data, settingsReadOnce_, options_.todaysDate, false);
  if (options_.strict && openSink != nullptr) {
    if ((outcome.failure = Try(RunInput::kData, [&] {
           RefuseUnsoundData(dataText, document.fault, values.HasXmlVariables());
         }))) {
      return outcome;
    }
  }
  const bool inTemplateEncoding = WritesInTemplateEncoding();
  // What goes wrong while filling concerns the template's placeholders.
  outcome.failure = Try(RunInput::kTemplate, [&] {
    // Only a run that reports keeps a note of every name.
    const PlaceholderNotes notes = openSink == nullptr ? PlaceholderNotes::kEveryName
                                   : inTemplateEncoding
                                       ? PlaceholderNotes::kProblemsAndValuesBeyondAscii
                                       : PlaceholderNotes::kProblems;
    outcome.filled = FillTemplate(template_, values, notes);
    const bool writtenAsUtf8 = !inTemplateEncoding ||
                               template_.encoding == TextEncoding::kUtf8WithMark ||
                               template_.encoding == TextEncoding::kUtf8WithoutMark;
    outcome.printerNotes = PrinterLanguageWarnings(
        traits_, outcome.filled.text && outcome.filled.text->HoldsNonAscii(), writtenAsUtf8,
        options_.encoding == OutputEncoding::kTemplate);
    outcome.dataNotes = XmlWarnings(data, outcome.filled, options_.decodeXml);
    AddFilledFileNotes(outcome, inTemplateEncoding);
    if (openSink != nullptr) {
      RefuseUnlessSound(outcome.filled, options_.strict);
      if (inTemplateEncoding) {
        RefuseUnencodable(outcome.filled, template_.encoding);
      }
    }
  });
  if (outcome.failure || openSink == nullptr) {
    outcome.filled.text.reset();
    return outcome;
  }
  outcome.warnings = TemplateWarnings(outcome.filled);
  outcome.warnings.insert(outcome.warnings.end(), outcome.printerNotes.begin(),
                          outcome.printerNotes.end());
  outcome.warnings.insert(outcome.warnings.end(), outcome.dataNotes.begin(),
                          outcome.dataNotes.end());
  // The printer file is written as it is made, piece by piece, into the sink.
  outcome.failure = Try(RunInput::kPrinter, [&] {
    const std::unique_ptr<PrinterSink> sink = (*openSink)();
    outcome.filled.text->Write(
        inTemplateEncoding ? FilledEncoding::kTemplate : FilledEncoding::kUtf8,
        [&sink](std::string_view piece) { sink->Write(piece); });
    sink->Commit();
  });
  outcome.filled.text.reset();
  return outcome;
}

}  // namespace tandrel
