#include "delivery/destination.h"

#include <utility>

#include "delivery/file_printer_sink.h"
#include "delivery/printer_queue_sink.h"
#include "generation/generation_pipeline.h"
#include "platform/file_paths.h"

namespace tandrel {

namespace {

class StandardOutputSink : public PrinterSink {
 public:
  explicit StandardOutputSink(const StandardOutputWriter& write) : write_(write) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Commit() override { write_(bytes_); }

 private:
  const StandardOutputWriter& write_;
  std::string bytes_;
};

std::u16string ReplaceAll(std::u16string text, std::u16string_view what,
                          const std::u16string& with) {
  for (std::size_t at = text.find(what); at != std::u16string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

}  // namespace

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

std::u16string Destination::SuccessMessage() const {
  return printer.empty() ? kSuccessMessage : SentMessage(printer);
}

Destination WindowDestination(const std::u16string& printerFile, const PrinterOptions& settings) {
  return {printerFile, true, settings.printer, settings.timeout};
}

Destination CommandLineDestination(const DestinationArguments& given,
                                   const PrinterOptions& settings) {
  return {given.printerFile.value_or(u""), false, given.printer.value_or(u""),
          given.timeout.value_or(settings.timeout)};
}

std::unique_ptr<PrinterSink> OpenSink(const Destination& destination,
                                      const std::u16string& dataPath, const SinkPlaces& places) {
  const std::u16string path = destination.PrinterFileOf(dataPath);
  std::unique_ptr<PrinterSink> sink;
  if (destination.ToStandardOutput()) {
    sink = std::make_unique<StandardOutputSink>(*places.standardOutput);
  } else if (destination.printerFileAsGiven || !path.empty()) {
    sink = places.batch != nullptr ? std::make_unique<FilePrinterSink>(path, *places.batch)
                                   : std::make_unique<FilePrinterSink>(path);
  }
  return ThenPrinter(std::move(sink), destination.printer, dataPath, destination.timeout);
}

}  // namespace tandrel
