// --check: how each input is read and where each placeholder gets its value; nothing is
// written.
#include "cli/check_report.h"
#include "cli/command_context.h"
#include "delivery/printer_queue.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"

namespace tandrel {

namespace {

// Standard input's "-" stays as it is, since expanding it would turn it into a file of that name
// in the current folder.
std::u16string FullPath(const std::u16string& path) {
  return path == kStandardStream ? path : ExpandFileName(path);
}

}  // namespace

// The template has to be prepared before the pipeline can tell its encoding or run a data file, so
// a failure there is returned alone, without a report. After that, failures are recorded in the
// report and the loop goes on to the next file.
CommandLineResult CheckCommand(CommandContext& context) {
  const auto files = DataFiles(context.arguments.xml);
  context.WarnWhenSettingsMissing();
  if (auto failed = context.Prepare()) {
    return *failed;
  }
  const CommandArguments& arguments = context.arguments;
  GenerationPipeline& pipeline = context.pipeline;
  CheckReport report;
  report.mal = {FullPath(*arguments.mal), pipeline.TemplateEncoding()};
  if (pipeline.WritesInTemplateEncoding()) {
    report.printerEncoding = pipeline.TemplateEncoding();
  }
  report.settingsPath = context.settings.FileName();
  report.settingsExist = FileExists(context.settings.FileName());
  if (arguments.printTo) {
    // The entry joins the report before the probe, so a probe that throws still leaves the
    // printer's name, with ready false and the reason in failure.
    CheckedPrinter& printer = report.printer.emplace();
    printer.name = *arguments.printTo;
    try {
      const PrinterQueueState state =
          ProbePrinter(printer.name, context.CurrentDestination().timeout);
      printer.state = state.state;
      printer.ready = state.ready;
    } catch (const std::exception& error) {
      printer.failure = ErrorDisplayText(error);
    }
  }
  for (const auto& file : files) {
    CheckedData checked{{FullPath(file.path), std::nullopt}, std::nullopt, {}, {}, {}};
    if (!file.found) {
      checked.failure = NothingMatches(file).message;
    } else {
      RunOutcome outcome = pipeline.Run(file.path, nullptr);
      checked.xml.encoding = outcome.dataEncoding;
      if (outcome.failure) {
        checked.failure = FailureOf(*outcome.failure, file.path).message;
      } else {
        checked.filled = std::move(outcome.filled);
        checked.printerNotes = std::move(outcome.printerNotes);
        checked.dataNotes = std::move(outcome.dataNotes);
      }
    }
    report.data.push_back(std::move(checked));
  }
  // An incomplete report is still returned whole as the output, so only exit code 1 tells a
  // program that something is missing.
  return {report.Complete() ? 0 : 1,
          arguments.json ? CheckReportJson(report) : CheckReportText(report),
          u"",
          {}};
}

}  // namespace tandrel
