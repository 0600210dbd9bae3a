// A watched folder: each data file that arrives becomes a printer file, then moves to the
// done folder, or to the failed folder with the reason beside it.
#pragma once

#include <chrono>
#include <cstddef>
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
  // How many data files run before Finish and before they are let go.
  virtual std::size_t GroupSize() const = 0;
  virtual std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) = 0;
  virtual std::vector<std::exception_ptr> Finish() = 0;
  // Where a data file's printer file goes, as messages name it; empty when none is written.
  virtual std::u16string Name(const std::u16string& dataPath) const = 0;
  // What the log says of a data file whose printer file went where it goes.
  virtual std::u16string SuccessMessage() const = 0;
};

// The path of a data file's printer file.
using PrinterPathOf = std::function<std::u16string(const std::u16string& dataPath)>;

// Printer files at paths made from the data files' names, made durable a group at a time.
class PrinterFileDestination final : public HotFolderDestination {
 public:
  explicit PrinterFileDestination(PrinterPathOf pathOf);

  std::size_t GroupSize() const override;
  std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) override;
  std::vector<std::exception_ptr> Finish() override;
  std::u16string Name(const std::u16string& dataPath) const override { return pathOf_(dataPath); }
  std::u16string SuccessMessage() const override;

 private:
  PrinterPathOf pathOf_;
  std::unique_ptr<FileReplacementBatch> batch_;
};

// Each data file's printer file put in place on its own (when there is one), then sent to a
// printer as a job of its own, and the data file let go before the next one runs: a kill
// can make the printer print only the job in hand once more.
class PrinterQueueDestination final : public HotFolderDestination {
 public:
  // The timeout of each job as it is sent, so that a changed setting counts.
  using Timeout = std::function<std::chrono::seconds()>;
  // Without pathOf no printer file is written: the job alone.
  PrinterQueueDestination(PrinterPathOf pathOf, std::u16string printer, Timeout timeout);

  std::size_t GroupSize() const override { return 1; }
  std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) override;
  std::vector<std::exception_ptr> Finish() override { return {}; }
  std::u16string Name(const std::u16string& dataPath) const override;
  std::u16string SuccessMessage() const override;

 private:
  PrinterPathOf pathOf_;
  std::u16string printer_;
  Timeout timeout_;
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
  bool strict = true;  // as the start line tells it
  // Where the printer files go, as the start line names it.
  std::u16string destination;
};

// The text the command line prints for a failure of a run (the template's and the
// settings' too, then with an empty data path): its printer file is that of dataPath, and
// nowAt names the data file where it is now.
using RunFailureText = std::function<std::u16string(
    const RunFailure& failure, const std::u16string& dataPath, const std::u16string& nowAt)>;

// Watches the folder until Ctrl+C or SIGTERM, with the pipeline prepared for the template:
// takes the data files (*.xml) there at start and those that arrive, each once it is whole,
// in name order, and writes one line per file to standard output, between a start and a
// stop line. Each data file ends served (the done folder), refused with its reason (the
// failed folder), or held in place with its reason and tried again later, when where it
// goes cannot take it now or it cannot be moved. A printer file that still stands from an
// earlier data file of the run is not replaced: the next gets a numbered name ("x-2.prn").
// Reads the template and the settings again when they change, and waits for the folder when
// it is deleted until it is made again. Returns the exit code: 0 once stopped, 2 when the
// folder does not exist or the done or failed folder is a link; fails when a folder cannot
// be made or watched.
int WatchHotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
                   HotFolderDestination& destination, const RunFailureText& failureText,
                   CommandLineOutput& output);

}  // namespace tandrel
