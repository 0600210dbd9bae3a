// The printer file as a PrinterSink: a file replaced in one step, written as it is made.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generation/printer_sink.h"
#include "platform/file_replacement.h"

namespace tandrel {

class FilePrinterSink final : public PrinterSink {
 public:
  // Checks the path and makes the new file, failing as a write of the printer file fails at
  // that point (see FileReplacement).
  explicit FilePrinterSink(const std::u16string& path);
  // The same for one printer file of a batch: Commit hands the complete file to the batch,
  // which puts it in place with the others and keeps its outcome at BatchOutcome().
  FilePrinterSink(const std::u16string& path, FileReplacementBatch& batch);

  void Write(std::string_view bytes) override;
  void Commit() override;

  // Where the batch keeps this file's outcome, once Commit has handed it over.
  std::optional<std::size_t> BatchOutcome() const { return batchOutcome_; }

 private:
  FileReplacement file_;
  FileReplacementBatch* batch_ = nullptr;
  std::optional<std::size_t> batchOutcome_;
};

}  // namespace tandrel
