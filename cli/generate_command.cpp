// Generation: each data file's printer file, written, sent to standard output or to a
// printer; a batch's files made durable together.
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>

#include "cli/command_context.h"
#include "cli/preview_printer_sink.h"
#include "delivery/destination.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Puts each data file's name into the path an option gives (the printer file's or the
// preview's); wrong usage when several data files would share a path without {navn}.
std::optional<CommandLineResult> FormPaths(const CommandContext& context,
                                           const std::u16string& pattern,
                                           const std::u16string& option,
                                           std::vector<DataFile>& files,
                                           std::u16string DataFile::*path) {
  const bool hasName = PatternNamesEachFile(pattern);
  if (files.size() > 1 && !hasName) {
    return UsageError(u"med flere datafiler m\u00e5 " + option + u" inneholde {navn}");
  }
  if (hasName && context.arguments.xml.front() == kStandardStream) {
    return UsageError(u"{navn} kan ikke brukes med --xml -");
  }
  for (auto& file : files) {
    file.*path = PathOfPattern(pattern, file.path);
  }
  return std::nullopt;
}

// Two data files that would write the same printer file refuse the whole run.
std::optional<Failure> Collision(const std::vector<DataFile>& files) {
  std::unordered_map<std::u16string, const DataFile*> writers;
  for (const auto& file : files) {
    if (!file.found || file.printer.empty() || file.printer == kStandardStream) {
      continue;
    }
    const auto [earlier, added] = writers.try_emplace(ComparableFilePath(file.printer), &file);
    if (!added && ComparableFilePath(ExpandFileName(earlier->second->path)) ==
                      ComparableFilePath(ExpandFileName(file.path))) {
      return OwnFailure(u"Datafilen \u00ab" + file.path +
                            u"\u00bb er nevnt mer enn \u00e9n gang; ingen printerfil er skrevet",
                        FileLine(u"xml", file.path));
    }
    if (!added) {
      return OwnFailure(u"Printerfilen ville bli skrevet b\u00e5de for \u00ab" +
                            earlier->second->path + u"\u00bb og \u00ab" + file.path +
                            u"\u00bb; ingen printerfil er skrevet",
                        FileLine(u"printer", file.printer));
    }
  }
  return std::nullopt;
}

// What a data file's run has to say: its warnings, and its failure or success line.
struct Told {
  std::vector<std::u16string> warnings;
  std::optional<Failure> failure;
  std::vector<std::u16string> notDrawn;  // by the preview
  JobOutcome outcome = JobOutcome::kSent;
};

class Generation {
 public:
  Generation(CommandContext& context, Destination destination)
      : context_(context),
        destination_(std::move(destination)),
        writeStandardOutput_([&output = context.output](const std::string& bytes) {
          output.PrinterOutput(bytes);
        }) {}

  CommandLineResult Run(const std::vector<DataFile>& files) {
    const bool batch = files.size() > 1;
    if (!batch) {
      const Told told = GenerateOne(files.front(), nullptr);
      Tell(files.front(), told, u"");
      return {told.failure ? 1 : 0, u"", u"", {}};
    }
    // A batch's printer files are made durable together, a group at a time; a file's lines
    // are told once it is in place, and the summary once all are.
    FileReplacementBatch durable;
    std::vector<Told> told;
    told.reserve(files.size());
    // A printer is sent each job after its printer file is in place, so a printing batch
    // puts each file in place on its own.
    // So does a previewing batch, whose preview may fail after its printer file is handed on.
    FileReplacementBatch* const together =
        destination_.printer.empty() && !context_.arguments.preview ? &durable : nullptr;
    for (const auto& file : files) {
      told.push_back(GenerateOne(file, together));
    }
    const std::vector<std::exception_ptr> placed = durable.Commit();
    std::size_t next = 0;
    std::size_t generated = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Each data file that ran whole handed its printer file to the batch, in order.
      if (!told[i].failure && next < placed.size()) {
        if (const std::exception_ptr failed = placed[next++]) {
          told[i].failure = FailureOf({RunInput::kPrinter, failed}, files[i].printer);
        }
      }
      if (!told[i].failure) {
        ++generated;
      }
      Tell(files[i], told[i], files[i].path + u": ");
    }
    const std::size_t failed = files.size() - generated;
    const std::u16string summary =
        DecimalText(generated) + u" printerfiler generert, " + DecimalText(failed) + u" feilet.\n";
    if (failed > 0) {
      context_.output.Err(summary);
    } else if (!context_.arguments.quiet) {
      context_.output.Out(summary);
    }
    return {failed > 0 ? 1 : 0, u"", u"", {}};
  }

 private:
  // Prints a data file's warnings, then its failure or its success line. In a batch every
  // line about a data file begins with its name (prefix).
  void Tell(const DataFile& file, const Told& told, const std::u16string& prefix) {
    CommandLineOutput& output = context_.output;
    const bool quiet = context_.arguments.quiet;
    // Warnings about a printer file that was not written would only mislead.
    if (!quiet && !told.failure) {
      for (const auto& warning : told.warnings) {
        output.Err(prefix + u"Advarsel: " + warning + u"\n");
      }
    }
    if (!quiet && !told.notDrawn.empty()) {
      output.Err(prefix + PreviewNotDrawnText(told.notDrawn) + u"\n");
    }
    if (told.failure) {
      const Failure& failure = *told.failure;
      output.Err(prefix + failure.message + u"\n" +
                 (failure.file.empty() ? u"" : prefix + failure.file + u"\n"));
    } else if (!quiet && !file.preview.empty() && file.printer.empty() &&
               destination_.printer.empty()) {
      output.Out(prefix + PreviewWrittenText(file.preview) + u"\n");
    } else if (!quiet && file.printer != kStandardStream) {
      output.Out(prefix + destination_.SuccessMessage(told.outcome) +
                 (prefix.empty() || file.printer.empty() ? u"" : u" (" + file.printer + u")") +
                 u"\n");
    }
  }

  // One data file's run through the pipeline, to its printer file (made durable with the
  // batch's others, when there is a batch), standard output or the printer, and its preview.
  Told GenerateOne(const DataFile& file, FileReplacementBatch* batch) {
    if (!file.found) {
      return {{}, NothingMatches(file), {}};
    }
    JobOutcome printed = JobOutcome::kSent;
    std::vector<std::u16string> notDrawn;
    const SinkOpener openSink = [&]() -> std::unique_ptr<PrinterSink> {
      std::unique_ptr<PrinterSink> sink =
          OpenSink(destination_, file.path, {batch, &writeStandardOutput_, &printed});
      if (file.preview.empty()) {
        return sink;
      }
      return std::make_unique<PreviewPrinterSink>(std::move(sink), file.preview, context_.preview,
                                                  notDrawn);
    };
    RunOutcome outcome = context_.pipeline.Run(file.path, &openSink);
    Told told{std::move(outcome.warnings), std::nullopt, std::move(notDrawn), printed};
    if (outcome.failure) {
      told.failure = context_.RunFailureOf(*outcome.failure, file.path, file.printer, file.preview);
    }
    return told;
  }

  CommandContext& context_;
  const Destination destination_;
  const StandardOutputWriter writeStandardOutput_;
};

}  // namespace

CommandLineResult GenerateCommand(CommandContext& context) {
  auto files = DataFiles(context.arguments.xml);
  // The printer paths are checked before the settings are read: the pattern alone decides.
  if (context.arguments.printer) {
    if (auto usage = FormPaths(context, *context.arguments.printer, u"--printer", files,
                               &DataFile::printer)) {
      return *usage;
    }
  }
  if (context.arguments.preview) {
    if (auto usage = FormPaths(context, *context.arguments.preview, u"--preview", files,
                               &DataFile::preview)) {
      return *usage;
    }
  }
  context.WarnWhenSettingsMissing();
  context.MeasureFitOnlyWhenWarned();
  if (auto failed = context.Prepare()) {
    return *failed;
  }
  if (auto failure = Collision(files)) {
    return Failed(*failure);
  }
  return Generation(context, context.CurrentDestination()).Run(files);
}

}  // namespace tandrel
