// A watched folder: each data file that arrives becomes a printer file, then moves to the
// done folder, or to the failed folder with the reason beside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "cli/command_line_output.h"
#include "delivery/hot_folder_destination.h"
#include "generation/generation_pipeline.h"
#include "platform/folder_watch.h"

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
  bool strict = true;  // as the start line tells it
  // Where the printer files go, as the start line names it.
  std::u16string destination;
  // The name each line of the log begins with ("[Lager] "), when one process serves
  // several folders; empty for one.
  std::u16string name;
};

// The size and time of a file, which stand still once its writer is done and change when
// it is saved.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::u16string& path);

// The local time as each line of a hot folder's log begins with it: "2026-12-16 08:15:02".
std::u16string TimeNow();

// A name or path as a hot folder's log and reasons show it, on one line whatever it holds:
// control characters, and bytes of a name that are not UTF-8, as \xNN.
std::u16string ShownName(std::u16string_view name);

// The text the command line prints for a failure of a run (the template's and the
// settings' too, then with an empty data path): its printer file is that of dataPath, and
// nowAt names the data file where it is now.
using RunFailureText = std::function<std::u16string(
    const RunFailure& failure, const std::u16string& dataPath, const std::u16string& nowAt)>;

// Watches the folder until the stop is requested, with the pipeline prepared for the template:
// takes the data files (*.xml) there at start and those that arrive, each once it is whole,
// in name order, and writes one line per file to standard output, between a start and a
// stop line. Each data file ends served (the done folder), refused with its reason (the
// failed folder), or held in place with its reason and tried again later, when where it
// goes cannot take it now or it cannot be moved. A printer file that still stands from an
// earlier data file of the run is not replaced: the next gets a numbered name ("x-2.prn").
// Reads the template and the settings again when they change, and waits for the folder when
// it is deleted until it is made again and its done and failed folders can be made in it; a
// done or failed folder deleted meanwhile is made again. A data file served but not moved
// is only moved when tried again, not made again. Returns the exit code: 0 once stopped, 2 when the
// folder does not exist or the done or failed folder is a link; fails when a folder cannot
// be made or watched.
int WatchHotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
                   HotFolderDestination& destination, const RunFailureText& failureText,
                   CommandLineOutput& output, const StopRequest& stop);

// The user's text of a folder operation the system refused.
std::u16string FolderErrorText(const EFolderError& error);

}  // namespace tandrel
