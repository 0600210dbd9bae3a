/*
 * Holds a printer file in memory until the run commits it, then hands it to PrintRawJob as a
 * single job. ThenPrinter picks the shape: the file's sink alone, the printer's alone, or both in
 * a SinkSequence that passes every write to each in turn. Write must come before Commit, because
 * Commit sends just what has been gathered so far.
 */
#include "delivery/printer_queue_sink.h"

#include <utility>

#include "delivery/printer_queue.h"
#include "platform/file_paths.h"

namespace tandrel {

std::u16string SentMessage(const std::u16string& printer) {
  return u"Printerfil generert og sendt til \u00ab" + printer + u"\u00bb!";
}

std::u16string PrintJobTitle(const std::u16string& dataPath) {
  // "-" as the path means the data came from standard input, so there is no file name to cut out.
  return dataPath == u"-" ? u"standard inn" : dataPath.substr(ExtractFilePath(dataPath).size());
}

PrinterQueueSink::PrinterQueueSink(std::u16string printer, std::u16string title,
                                   std::chrono::seconds timeout)
    : printer_(std::move(printer)), title_(std::move(title)), timeout_(timeout) {}

void PrinterQueueSink::Write(std::string_view bytes) {
  bytes_.append(bytes);
}

void PrinterQueueSink::Commit() {
  PrintRawJob(printer_, title_, bytes_, timeout_);
}

SinkSequence::SinkSequence(std::vector<std::unique_ptr<PrinterSink>> sinks)
    : sinks_(std::move(sinks)) {}

void SinkSequence::Write(std::string_view bytes) {
  for (const auto& sink : sinks_) {
    sink->Write(bytes);
  }
}

void SinkSequence::Commit() {
  for (const auto& sink : sinks_) {
    sink->Commit();
  }
}

std::unique_ptr<PrinterSink> ThenPrinter(std::unique_ptr<PrinterSink> file,
                                         const std::u16string& printer,
                                         const std::u16string& dataPath,
                                         std::chrono::seconds timeout) {
  // Without a printer the file's sink goes back untouched, and it may be null.
  if (printer.empty()) {
    return file;
  }
  auto queue = std::make_unique<PrinterQueueSink>(printer, PrintJobTitle(dataPath), timeout);
  if (!file) {
    return queue;
  }
  std::vector<std::unique_ptr<PrinterSink>> sinks;
  // The file goes in first because SinkSequence commits in this order: if it fails, nothing is
  // printed.
  sinks.push_back(std::move(file));
  sinks.push_back(std::move(queue));
  return std::make_unique<SinkSequence>(std::move(sinks));
}

}  // namespace tandrel
