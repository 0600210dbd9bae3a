/*
 * Turns the parsed arguments into the settings source, pipeline, preview options and destination
 * that the sub-commands work with, and turns exceptions into failure texts that name the file
 * concerned. The constructor only wires these together; Prepare then reads the preview options and
 * the template, and has to succeed before a data file is run. The pipeline's fit check refers back
 * to the context and its preview options, so the context must stay in place while the pipeline is
 * in use.
 */
#include "cli/command_context.h"

#include <exception>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/text_file.h"
#include "preview/fit_check.h"
#include "preview/preview_settings.h"

namespace tandrel {

namespace {

// No argument gives no override; a value other than "template" counts as UTF-8.
std::optional<OutputEncoding> EncodingOverride(const std::optional<std::u16string>& encoding) {
  if (!encoding) {
    return std::nullopt;
  }
  return *encoding == u"template" ? OutputEncoding::kTemplate : OutputEncoding::kUtf8;
}

}  // namespace

Failure OwnFailure(const std::u16string& message, std::u16string file) {
  return {ErrorDisplayText(Exception(message)), std::move(file)};
}

// "-" means output for the printer role and input for the others: role "xml" with "-" gives "xml:
// standard inn".
std::u16string FileLine(const std::u16string& role, const std::u16string& path) {
  if (path == kStandardStream) {
    return role + (role == u"printer" ? u": standard ut" : u": standard inn");
  }
  // A blank path names no folder: it is shown as it was given.
  if (path.find_first_not_of(u' ') == std::u16string::npos) {
    return role + u": " + path;
  }
  return role + u": " + ExpandFileName(path);
}

Failure FailureOf(const RunFailure& failure, const std::u16string& path) {
  // Indexed by the numeric value of RunInput, so the order here must follow that enum.
  static constexpr const char16_t* kRoles[] = {u"innstillinger", u"mal", u"xml", u"printer"};
  try {
    failure.Rethrow();
  } catch (const std::exception& error) {
    return {ErrorDisplayText(error), FileLine(kRoles[static_cast<int>(failure.input)], path)};
  }
}

CommandLineResult Failed(const Failure& failure) {
  return {1, u"", failure.Text(), {}};
}

// A name without wildcards is taken as found without looking, so a missing file shows up only when
// it is read. Files keep the order of the patterns, and one that matches two patterns is listed
// twice.
std::vector<DataFile> DataFiles(const std::vector<std::u16string>& patterns) {
  std::vector<DataFile> files;
  for (const auto& pattern : patterns) {
    if (pattern == kStandardStream || !HasWildcards(pattern)) {
      files.push_back({pattern, true, {}, {}});
      continue;
    }
    const auto matches = FindMatchingFiles(pattern);
    if (matches.empty()) {
      // The pattern itself takes the place of a file, so that the commands can report it in turn.
      files.push_back({pattern, false, {}, {}});
    }
    for (const auto& match : matches) {
      files.push_back({match, true, {}, {}});
    }
  }
  return files;
}

Failure NothingMatches(const DataFile& file) {
  return OwnFailure(u"Ingen filer passer til \u00ab" + file.path + u"\u00bb",
                    FileLine(u"xml", file.path));
}

// Members are initialised in the order the header declares them, and the pipeline comes last
// because it takes settingsRead. The reader of standard input is kept by reference and must
// outlive the context. The fit check looks at preview when it is called, so options read after
// construction still count.
CommandContext::CommandContext(CommandArguments parsed, const std::u16string& defaultIni,
                               const StandardInputReader& readInput, CommandLineOutput& out)
    : output(out),
      readStandardInput(readInput),
      arguments(std::move(parsed)),
      // The profile functions look for a relative name in the Windows folder: make it full.
      settings(ExpandFileName(arguments.ini.value_or(defaultIni))),
      settingsAtStart(settings.FileName()),
      settingsRead(arguments.watch ? static_cast<const SettingsSource&>(settings)
                                   : settingsAtStart),
      pipeline(
          settingsRead,
          [&readInput, watched = arguments.watch.has_value(),
           templatePath = arguments.mal.value_or(u"")](const std::u16string& path) {
            // The template is recognised by its exact spelling, so Prepare must hand the pipeline
            // arguments.mal unchanged.
            if (watched && path != templatePath) {
              // Anyone who may write to the watched folder may put anything there.
              return ReadRegularFileBytes(path);
            }
            return path == kStandardStream ? readInput() : ReadInputFile(path);
          },
          // Unattended, the hot folder refuses what would print wrong, unless --lenient.
          GenerationOverrides{arguments.strict || (arguments.watch && !arguments.lenient),
                              EncodingOverride(arguments.encoding), arguments.decodeXml}) {
  // Every ZPL run warns of values that no longer fit on the label.
  pipeline.SetFilledFileCheck(
      [this](const std::u16string& templateText) { return FitCheck(preview)(templateText); });
}

// A missing default settings file passes without a word; only one named with --ini is warned of.
void CommandContext::WarnWhenSettingsMissing() {
  if (arguments.ini && !arguments.quiet && !FileExists(settings.FileName())) {
    output.Err(u"Advarsel: innstillingsfilen finnes ikke: " + settings.FileName() + u"\n");
  }
}

void CommandContext::MeasureFitOnlyWhenWarned() {
  if (arguments.quiet) {
    pipeline.SetFilledFileCheck(nullptr);
  }
}

// An empty result means success. The template argument must be present, as it is dereferenced
// unchecked.
std::optional<CommandLineResult> CommandContext::Prepare() {
  if (auto failure = ReadPreviewSettings()) {
    return Failed(*failure);
  }
  if (auto failure = pipeline.Prepare(*arguments.mal)) {
    return Failed(FailureOf(
        *failure, failure->input == RunInput::kSettings ? settings.FileName() : *arguments.mal));
  }
  return std::nullopt;
}

// The settings are read first and replace preview whole, so the command line's size and density
// must be put on top afterwards. Both parsers' results are dereferenced unchecked, which relies on
// the arguments having been checked before.
std::optional<Failure> CommandContext::ReadPreviewSettings() {
  try {
    preview = ReadPreviewOptions(settingsRead);
  } catch (const std::exception& error) {
    return Failure{ErrorDisplayText(error), FileLine(u"innstillinger", settings.FileName())};
  }
  if (arguments.labelSize) {
    preview.size = *ParseLabelSize(*arguments.labelSize);
  }
  if (arguments.dotsPerMm) {
    preview.dotsPerMm = *ParseDotsPerMm(*arguments.dotsPerMm);
  }
  return std::nullopt;
}

Destination CommandContext::CurrentDestination() const {
  return DestinationWith(pipeline.Options().printing);
}

// Without --print-timeout the timeout is passed on empty.
Destination CommandContext::DestinationWith(const PrinterOptions& printing) const {
  DestinationArguments given{arguments.printer, arguments.printTo, std::nullopt,
                             arguments.noPrinterStatus};
  if (arguments.printTimeout) {
    given.timeout = ParsePrintTimeout(*arguments.printTimeout);
  }
  return CommandLineDestination(given, printing);
}

Failure CommandContext::RunFailureOf(const RunFailure& failure, const std::u16string& dataPath,
                                     const std::u16string& printerPath,
                                     const std::u16string& previewPath) const {
  // Rethrown only to learn the type. Other exceptions are swallowed here because FailureOf below
  // rethrows the same failure for its message.
  try {
    failure.Rethrow();
  } catch (const EPreviewNotZpl& error) {
    return {ErrorDisplayText(error), FileLine(u"forh\u00e5ndsvisning", previewPath)};
  } catch (const EPrintError& error) {
    return {ErrorDisplayText(error), u"skriver: " + arguments.printTo.value_or(u"")};
  } catch (...) {
  }
  const RunInput input = failure.input;
  return FailureOf(failure, input == RunInput::kData       ? dataPath
                            : input == RunInput::kPrinter  ? printerPath
                            : input == RunInput::kSettings ? settings.FileName()
                                                           : *arguments.mal);
}

}  // namespace tandrel
