// A printer as where a printer file goes: its bytes are sent as one raw job when the run
// commits them, and the job's outcome is awaited.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generation/printer_sink.h"

namespace tandrel {

// The message of a successful run whose printer file also went to a printer.
std::u16string SentMessage(const std::u16string& printer);

// The title of a data file's job: the data file's name without its folder.
std::u16string PrintJobTitle(const std::u16string& dataPath);

// Sends the bytes to a printer queue or a network printer when committed (see PrintRawJob);
// a failure leaves as EPrintError.
class PrinterQueueSink : public PrinterSink {
 public:
  PrinterQueueSink(std::u16string printer, std::u16string title, std::chrono::seconds timeout);
  void Write(std::string_view bytes) override;
  void Commit() override;

 private:
  std::u16string printer_;
  std::u16string title_;
  std::chrono::seconds timeout_;
  std::string bytes_;
};

// Several destinations of the same bytes, committed in the order given, so that a printer
// file is written before the printer is sent the job; a failed commit stops the ones after
// it, and a destination already committed stays.
class SinkSequence : public PrinterSink {
 public:
  explicit SinkSequence(std::vector<std::unique_ptr<PrinterSink>> sinks);
  void Write(std::string_view bytes) override;
  void Commit() override;

 private:
  std::vector<std::unique_ptr<PrinterSink>> sinks_;
};

// The printer file's sink followed by the printer's, or the file's alone without a printer.
std::unique_ptr<PrinterSink> ThenPrinter(std::unique_ptr<PrinterSink> file,
                                         const std::u16string& printer,
                                         const std::u16string& dataPath,
                                         std::chrono::seconds timeout);

}  // namespace tandrel
