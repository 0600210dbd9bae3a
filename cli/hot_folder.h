// A watched folder: each data file that arrives becomes a printer file, then moves to the
// done folder, or to the failed folder with the reason beside it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cli/command_line_output.h"
#include "delivery/hot_folder_destination.h"
#include "generation/generation_pipeline.h"

namespace tandrel {

struct HotFolderSettings {
  std::u16string folder;
  std::u16string done;
  std::u16string failed;
  std::u16string templatePath;
  std::u16string settingsPath;
  // How long a file found by a look at the folder (at start, or one whose writing was not
  // seen) must keep its size and time before it is taken.
  std::chrono::milliseconds settle{2000};
  bool quiet = false;  // no warnings
};

// The text the command line prints for a failure of a run (the template's and the
// settings' too, then with an empty data path).
using RunFailureText =
    std::function<std::u16string(const RunFailure& failure, const std::u16string& dataPath)>;

// Watches the folder until Ctrl+C or SIGTERM, with the pipeline prepared for the template:
// takes the data files (*.xml) there at start and those that arrive, each once it is whole,
// in name order, and writes one line per file to standard output. Reads the template and the
// settings again when they change. Returns the exit code, 0 once stopped; fails when a
// folder cannot be made or watched or a data file cannot be moved.
int WatchHotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
                   HotFolderDestination& destination, const RunFailureText& failureText,
                   CommandLineOutput& output);

}  // namespace tandrel
