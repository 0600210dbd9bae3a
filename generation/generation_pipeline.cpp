#include "generation/generation_pipeline.h"

#include <utility>

#include "generation/file_printer_sink.h"
#include "generation/placeholder_lookup.h"
#include "generation/printer_queue_sink.h"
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

// The printer file's bytes in the template's own encoding. Every character of the template
// can be written back, so only a value can hold one that cannot: it refuses the run.
std::string InTemplateEncoding(const FilledTemplate& filled, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8WithoutMark) {
    return filled.bytes;
  }
  for (const auto& use : filled.placeholders) {
    if (const auto character = FirstUnencodable(use.value, encoding)) {
      throw EConvertError(u"Printerfilen er ikke skrevet: verdien av [" +
                          ShortenToOneLine(use.name) + u"] har tegnet " +
                          CharacterText(*character) + u", som malens tegnsett (" +
                          EncodingName(encoding) + u") ikke har (Tegnsett=Mal)");
    }
  }
  const std::u16string text = DecodeUtf8Strict(filled.bytes).value_or(u"");
  if (auto bytes = EncodeFileText(text, encoding)) {
    return std::move(*bytes);
  }
  const auto character = FirstUnencodable(text, encoding).value_or(U'?');
  throw EConvertError(u"Printerfilen er ikke skrevet: tegnet " + CharacterText(character) +
                      u" kan ikke skrives i malens tegnsett (" + EncodingName(encoding) + u")");
}

}  // namespace

DecodedText ReadInputFile(const std::u16string& path) {
  return ReadTextFile(path);
}

GenerationPipeline::GenerationPipeline(const SettingsSource& settings, InputReader read,
                                       bool strict)
    : GenerationPipeline(settings, std::move(read), GenerationOverrides{strict, {}, false}) {}

GenerationPipeline::GenerationPipeline(const SettingsSource& settings, InputReader read,
                                       GenerationOverrides overrides)
    : settings_(settings), read_(std::move(read)), overrides_(overrides) {}

std::optional<RunFailure> GenerationPipeline::Prepare(const std::u16string& templatePath) {
  if (auto failure =
          Try(RunInput::kSettings, [&] { options_ = ReadGenerationOptions(settings_); })) {
    return failure;
  }
  options_.strict = options_.strict || overrides_.strict;
  options_.encoding = overrides_.encoding.value_or(options_.encoding);
  options_.decodeXml = options_.decodeXml || overrides_.decodeXml;
  return Try(RunInput::kTemplate, [&] {
    DecodedText read = read_(templatePath);
    template_ = std::move(read.text);
    templateEncoding_ = read.encoding;
    traits_ = ReadTemplateTraits(template_, templateEncoding_);
  });
}

RunOutcome GenerationPipeline::Run(const std::u16string& dataPath, const SinkOpener* openSink,
                                   bool lastRun) {
  RunOutcome outcome;
  {
    DecodedText data;
    if ((outcome.failure = Try(RunInput::kData, [&] { data = read_(dataPath); }))) {
      return outcome;
    }
    outcome.dataEncoding = data.encoding;
    const PlaceholderValues values(data.text, settings_, options_.todaysDate, options_.decodeXml);
    // What goes wrong while filling concerns the template's placeholders.
    outcome.failure = Try(RunInput::kTemplate, [&] {
      outcome.filled = FillTemplate(template_, values);
      const bool writtenAsUtf8 = options_.encoding == OutputEncoding::kUtf8 ||
                                 templateEncoding_ == TextEncoding::kUtf8WithMark ||
                                 templateEncoding_ == TextEncoding::kUtf8WithoutMark;
      outcome.printerNotes = PrinterLanguageWarnings(traits_, outcome.filled.bytes, writtenAsUtf8);
      if (openSink != nullptr) {
        RefuseUnlessSound(outcome.filled, options_.strict);
        if (options_.encoding == OutputEncoding::kTemplate) {
          outcome.filled.bytes = InTemplateEncoding(outcome.filled, templateEncoding_);
        }
      }
    });
  }
  // The template and the data go before the printer file's bytes are handed on.
  if (lastRun) {
    std::u16string().swap(template_);
  }
  if (outcome.failure || openSink == nullptr) {
    return outcome;
  }
  outcome.warnings = TemplateWarnings(outcome.filled);
  outcome.warnings.insert(outcome.warnings.end(), outcome.printerNotes.begin(),
                          outcome.printerNotes.end());
  outcome.failure = Try(RunInput::kPrinter, [&] {
    const std::string bytes = std::move(outcome.filled.bytes);
    const std::unique_ptr<PrinterSink> sink = (*openSink)();
    sink->Write(bytes);
    sink->Commit();
  });
  return outcome;
}

std::u16string GeneratePrinterFile(const GenerationPaths& paths, const SettingsSource& settings) {
  GenerationPipeline pipeline(settings, ReadInputFile);
  if (auto failure = pipeline.Prepare(paths.Mal)) {
    failure->Rethrow();
  }
  const GenerationOptions& options = pipeline.Options();
  const SinkOpener openFile = [&] {
    return ThenPrinter(std::make_unique<FilePrinterSink>(paths.Printer), options.printer, paths.Xml,
                       options.printTimeout);
  };
  if (auto outcome = pipeline.Run(paths.Xml, &openFile, true); outcome.failure) {
    outcome.failure->Rethrow();
  }
  return options.printer;
}

}  // namespace tandrel
