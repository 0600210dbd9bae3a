// What the sub-commands of the command line share: the parsed arguments, the settings file,
// the generation pipeline and the texts of failures; and the sub-commands themselves, one
// unit each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_options.h"
#include "delivery/destination.h"
#include "generation/generation_pipeline.h"
#include "platform/folder_watch.h"
#include "preview/label_preview.h"
#include "settings/ini_file.h"

namespace tandrel {

// A failure of one step: its message as the error box shows it, and the line that names the
// file it concerns (empty when it concerns no one file).
struct Failure {
  std::u16string message;
  std::u16string file;

  std::u16string Text() const { return message + u"\n" + (file.empty() ? u"" : file + u"\n"); }
};

// A failure of the command line's own, shown as the platform's are.
Failure OwnFailure(const std::u16string& message, std::u16string file);

// The line that names a file of a run: "xml: /full/path", "printer: standard ut".
std::u16string FileLine(const std::u16string& role, const std::u16string& path);

// The failure of a run as the command line prints it, naming the file at path.
Failure FailureOf(const RunFailure& failure, const std::u16string& path);

// The result of a command that failed: exit code 1 and the failure on standard error.
CommandLineResult Failed(const Failure& failure);

// One data file of the run: a file found, standard input, or a pattern that found nothing.
struct DataFile {
  std::u16string path;
  bool found = true;
  std::u16string printer;
  std::u16string preview;
};

// The data files the --xml patterns name, in order.
std::vector<DataFile> DataFiles(const std::vector<std::u16string>& patterns);

Failure NothingMatches(const DataFile& file);

class CommandContext {
 public:
  CommandContext(CommandArguments arguments, const std::u16string& defaultIni,
                 const StandardInputReader& readStandardInput, CommandLineOutput& output);

  // Warns of a settings file given with --ini that does not exist.
  void WarnWhenSettingsMissing();
  // Under --quiet no warning is shown, so the values' fit on the label, which only warns, is
  // not measured (a label, a batch, a watched folder).
  void MeasureFitOnlyWhenWarned();
  // Reads the settings' options (the preview's too) and the template; the failure as the
  // command line prints it.
  std::optional<CommandLineResult> Prepare();
  // The label size and density from the settings, then from the command line.
  std::optional<Failure> ReadPreviewSettings();
  // Where the printer files go: the arguments, and the settings as they are now.
  Destination CurrentDestination() const;
  // The same with the printer settings given.
  Destination DestinationWith(const PrinterOptions& settings) const;
  // The failure of a data file's run as the command line prints it, with the line that
  // names the input it concerns; a printer that did not print is named as the target it is,
  // a preview that could not be drawn by its picture.
  Failure RunFailureOf(const RunFailure& failure, const std::u16string& dataPath,
                       const std::u16string& printerPath,
                       const std::u16string& previewPath = {}) const;

  CommandLineOutput& output;
  const StandardInputReader& readStandardInput;
  const CommandArguments arguments;
  const TIniFile settings;
  // The settings file as the run reads it: as it stood at the first read for a run that ends
  // with its job, the file itself, read again for every key, for a watched folder, which
  // follows the file's changes.
  const IniFileSnapshot settingsAtStart;
  const SettingsSource& settingsRead;
  PreviewOptions preview;
  GenerationPipeline pipeline;
};

// The sub-commands, after the arguments have been parsed and checked.
CommandLineResult GenerateCommand(CommandContext& context);
CommandLineResult CheckCommand(CommandContext& context);
CommandLineResult WatchCommand(CommandContext& context);
CommandLineResult RenderCommand(CommandContext& context);
CommandLineResult ServiceCommand(CommandContext& context);
CommandLineResult ListPrintersCommand();
CommandLineResult PrinterStatusCommand(CommandContext& context);

// The hot folder that --watch names, with the context prepared, until the stop is requested;
// each line of its log begins with logName. Returns the exit code.
int WatchPreparedFolder(CommandContext& context, const StopRequest& stop,
                        const std::u16string& logName);

}  // namespace tandrel
