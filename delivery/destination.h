// Where a run's printer file goes: a file at a path made from the data file's name,
// standard output, a printer, or a file and then a printer. One Destination is made from
// the command line, from the settings for the window, or for a watched folder; OpenSink
// makes every sink there is from it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "delivery/printer_queue.h"
#include "generation/generation_options.h"
#include "generation/printer_sink.h"
#include "platform/file_replacement.h"

namespace tandrel {

// What stands in a printer-file pattern for the data file's name without its extension.
inline constexpr char16_t kNameField[] = u"{navn}";
// The path that means standard input or standard output.
inline constexpr char16_t kStandardStream[] = u"-";

// The path a pattern makes for a data file: its {navn} becomes the data file's name without
// its extension.
std::u16string PathOfPattern(const std::u16string& pattern, const std::u16string& dataPath);
bool PatternNamesEachFile(const std::u16string& pattern);

struct Destination {
  // The printer file: a pattern whose {navn} becomes the data file's name without its
  // extension, "-" for standard output, empty for none.
  std::u16string printerFile;
  // The printer file's path is taken as it is given, without {navn} or "-" (the window's).
  bool printerFileAsGiven = false;
  // The printer each printer file is sent to as a job, empty for none.
  std::u16string printer;
  std::chrono::seconds timeout = kDefaultPrintTimeout;
  // Whether a ZPL printer on the network is asked for its own status around each job.
  StatusPolicy status = StatusPolicy::kAsk;

  // The printer file of a data file, as the pattern makes it.
  std::u16string PrinterFileOf(const std::u16string& dataPath) const;
  bool NamesEachFile() const;
  bool ToStandardOutput() const { return !printerFileAsGiven && printerFile == kStandardStream; }
  // The message of a data file whose printer file went where it goes, and to its printer
  // with the job's outcome.
  std::u16string SuccessMessage(JobOutcome outcome = JobOutcome::kSent) const;
};

// The window's destination: its printer file as given, then the settings' printer.
Destination WindowDestination(const std::u16string& printerFile, const PrinterOptions& settings);

// What the command line says of where printer files go; what it leaves out comes from the
// settings.
struct DestinationArguments {
  std::optional<std::u16string> printerFile;    // --printer
  std::optional<std::u16string> printer;        // --print-to
  std::optional<std::chrono::seconds> timeout;  // --print-timeout
  bool noPrinterStatus = false;                 // --no-printer-status
};

Destination CommandLineDestination(const DestinationArguments& given,
                                   const PrinterOptions& settings);

// Takes the bytes for standard output once they are all there.
using StandardOutputWriter = std::function<void(const std::string& bytes)>;

// The places a sink may need besides the destination itself.
struct SinkPlaces {
  // The batch that makes the printer file durable with others; none: on its own.
  FileReplacementBatch* batch = nullptr;
  const StandardOutputWriter* standardOutput = nullptr;
  // Where the printer's job keeps its outcome once it is done.
  JobOutcome* outcome = nullptr;
};

// The sink of one data file's printer file: its file (through the batch when there is one)
// or standard output, followed by its printer's job. Standard output is written only once
// every byte is there, so that a refused or failed run writes nothing.
std::unique_ptr<PrinterSink> OpenSink(const Destination& destination,
                                      const std::u16string& dataPath, const SinkPlaces& places);

}  // namespace tandrel
