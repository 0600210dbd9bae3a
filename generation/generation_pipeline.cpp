#include "generation/generation_pipeline.h"

#include <utility>

#include "generation/file_printer_sink.h"
#include "generation/placeholder_lookup.h"
#include "generation/printer_queue_sink.h"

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

}  // namespace

DecodedText ReadInputFile(const std::u16string& path) {
  return ReadTextFile(path);
}

GenerationPipeline::GenerationPipeline(const SettingsSource& settings, InputReader read,
                                       bool strict)
    : settings_(settings), read_(std::move(read)), strict_(strict) {}

std::optional<RunFailure> GenerationPipeline::Prepare(const std::u16string& templatePath) {
  if (auto failure =
          Try(RunInput::kSettings, [&] { options_ = ReadGenerationOptions(settings_); })) {
    return failure;
  }
  options_.strict = options_.strict || strict_;
  return Try(RunInput::kTemplate, [&] {
    DecodedText read = read_(templatePath);
    template_ = std::move(read.text);
    templateEncoding_ = read.encoding;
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
    const PlaceholderValues values(data.text, settings_, options_.todaysDate);
    // What goes wrong while filling concerns the template's placeholders.
    outcome.failure = Try(RunInput::kTemplate, [&] {
      outcome.filled = FillTemplate(template_, values);
      if (openSink != nullptr) {
        RefuseUnlessSound(outcome.filled, options_.strict);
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
