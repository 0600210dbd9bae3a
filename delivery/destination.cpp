/*
 * Works out where a data file's printer output goes and builds the sink that takes it there.
 * WindowDestination and CommandLineDestination turn their settings into a Destination, and
 * OpenSink resolves its path for one data file and chooses standard output, a file, a printer job,
 * or a file followed by a job.
 */
#include "delivery/destination.h"

#include <utility>
#include <vector>

#include "delivery/file_printer_sink.h"
#include "delivery/printer_queue_sink.h"
#include "generation/generation_pipeline.h"
#include "platform/file_paths.h"

namespace tandrel {

namespace {

// Gathers the bytes and passes them on only in Commit, so a run that never commits writes nothing.
// The writer is held by reference and must outlive the sink.
class StandardOutputSink : public PrinterSink {
 public:
  explicit StandardOutputSink(const StandardOutputWriter& write) : write_(write) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Commit() override { write_(bytes_); }

 private:
  const StandardOutputWriter& write_;
  std::string bytes_;
};

// The search goes on after the inserted text, so a data file itself named {navn} is not replaced
// endlessly. The text sought must not be empty.
std::u16string ReplaceAll(std::u16string text, std::u16string_view what,
                          const std::u16string& with) {
  for (std::size_t at = text.find(what); at != std::u16string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

}  // namespace

// Pattern ut/{navn}.zpl and data file inn/ordre.xml give ut/ordre.zpl.
std::u16string PathOfPattern(const std::u16string& pattern, const std::u16string& dataPath) {
  return ReplaceAll(pattern, kNameField, ExtractFileNameWithoutExt(dataPath));
}

bool PatternNamesEachFile(const std::u16string& pattern) {
  return pattern.find(kNameField) != std::u16string::npos;
}

std::u16string Destination::PrinterFileOf(const std::u16string& dataPath) const {
  return printerFileAsGiven ? printerFile : PathOfPattern(printerFile, dataPath);
}

bool Destination::NamesEachFile() const {
  return !printerFileAsGiven && PatternNamesEachFile(printerFile);
}

// The outcome matters only when there is a printer.
std::u16string Destination::SuccessMessage(JobOutcome outcome) const {
  if (printer.empty()) {
    return kSuccessMessage;
  }
  return outcome == JobOutcome::kPrinted ? PrintedMessage(printer) : SentMessage(printer);
}

// The true marks the path as given, so {navn} or "-" typed in the window is an ordinary file name.
Destination WindowDestination(const std::u16string& printerFile, const PrinterOptions& settings) {
  return {printerFile, true, settings.printer, settings.timeout,
          settings.askStatus ? StatusPolicy::kAsk : StatusPolicy::kDontAsk};
}

Destination CommandLineDestination(const DestinationArguments& given,
                                   const PrinterOptions& settings) {
  // The option can only turn the question off, never on against the settings.
  const bool ask = settings.askStatus && !given.noPrinterStatus;
  return {given.printerFile.value_or(u""), false, given.printer.value_or(u""),
          given.timeout.value_or(settings.timeout),
          ask ? StatusPolicy::kAsk : StatusPolicy::kDontAsk};
}

std::unique_ptr<PrinterSink> OpenSink(const Destination& destination,
                                      const std::u16string& dataPath, const SinkPlaces& places) {
  const std::u16string path = destination.PrinterFileOf(dataPath);
  std::unique_ptr<PrinterSink> sink;
  if (destination.ToStandardOutput()) {
    // For standard output the caller must have set places.standardOutput, which is dereferenced
    // here.
    sink = std::make_unique<StandardOutputSink>(*places.standardOutput);
  } else if (destination.printerFileAsGiven || !path.empty()) {
    sink = places.batch != nullptr ? std::make_unique<FilePrinterSink>(path, *places.batch)
                                   : std::make_unique<FilePrinterSink>(path);
  }
  // With neither a file nor a printer the result is null.
  if (destination.printer.empty()) {
    return sink;
  }
  auto job =
      std::make_unique<PrinterQueueSink>(destination.printer, PrintJobTitle(dataPath),
                                         destination.timeout, destination.status, places.outcome);
  if (!sink) {
    return job;
  }
  // The printer file is in place before its printer is sent the job.
  std::vector<std::unique_ptr<PrinterSink>> sinks;
  sinks.push_back(std::move(sink));
  sinks.push_back(std::move(job));
  return std::make_unique<SinkSequence>(std::move(sinks));
}

}  // namespace tandrel
