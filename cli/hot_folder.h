// A watched folder: each data file that arrives becomes a printer file, then moves to the
// done folder, or to the failed folder with the reason beside it.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "generation/generation_pipeline.h"
#include "generation/printer_sink.h"
#include "platform/file_replacement.h"

namespace tandrel {

// Where the printer files of the watched folder go. A sink is opened for each data file
// whose run is sound; Finish makes what the sinks committed since the last Finish durable
// (or sees it taken by the printer) and gives one outcome per committed sink, in order: no
// exception when it is safe to let the data file go.
class HotFolderDestination {
 public:
  virtual ~HotFolderDestination() = default;
  virtual std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) = 0;
  virtual std::vector<std::exception_ptr> Finish() = 0;
  // Where a data file's printer file goes, as messages name it.
  virtual std::u16string Name(const std::u16string& dataPath) const = 0;
};

// Printer files at paths made from the data files' names, made durable a group at a time.
class PrinterFileDestination final : public HotFolderDestination {
 public:
  using PathOf = std::function<std::u16string(const std::u16string& dataPath)>;
  explicit PrinterFileDestination(PathOf pathOf);

  std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) override;
  std::vector<std::exception_ptr> Finish() override;
  std::u16string Name(const std::u16string& dataPath) const override { return pathOf_(dataPath); }

 private:
  PathOf pathOf_;
  std::unique_ptr<FileReplacementBatch> batch_;
};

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
