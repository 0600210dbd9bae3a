/*
 * Hands the bytes to a file replacement as they come; Commit puts the file in place itself or,
 * with a batch, moves it there.
 */
#include "delivery/file_printer_sink.h"

#include <utility>

namespace tandrel {

FilePrinterSink::FilePrinterSink(const std::u16string& path) : file_(path) {}

FilePrinterSink::FilePrinterSink(const std::u16string& path, FileReplacementBatch& batch)
    : file_(path), batch_(&batch) {}

void FilePrinterSink::Write(std::string_view bytes) {
  file_.Write(bytes);
}

void FilePrinterSink::Commit() {
  if (batch_ != nullptr) {
    batchOutcome_ = batch_->Add(std::move(file_));
  } else {
    file_.Commit();
  }
}

}  // namespace tandrel
