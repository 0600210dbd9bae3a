#include "delivery/printer_queue_sink.h"

#include <utility>

#include "delivery/printer_queue.h"
#include "platform/file_paths.h"

namespace tandrel {

std::u16string SentMessage(const std::u16string& printer) {
  return u"Printerfil generert og sendt til \u00ab" + printer + u"\u00bb!";
}

std::u16string PrintedMessage(const std::u16string& printer) {
  return u"Printerfil generert og skrevet ut p\u00e5 \u00ab" + printer + u"\u00bb!";
}

std::u16string PrintJobTitle(const std::u16string& dataPath) {
  return dataPath == u"-" ? u"standard inn" : dataPath.substr(ExtractFilePath(dataPath).size());
}

PrinterQueueSink::PrinterQueueSink(std::u16string printer, std::u16string title,
                                   std::chrono::seconds timeout, StatusPolicy status,
                                   JobOutcome* outcome)
    : printer_(std::move(printer)),
      title_(std::move(title)),
      timeout_(timeout),
      status_(status),
      outcome_(outcome) {}

void PrinterQueueSink::Write(std::string_view bytes) {
  bytes_.append(bytes);
}

void PrinterQueueSink::Commit() {
  const JobOutcome outcome = PrintRawJob(printer_, title_, bytes_, timeout_, status_);
  if (outcome_ != nullptr) {
    *outcome_ = outcome;
  }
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

}  // namespace tandrel
