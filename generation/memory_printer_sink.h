// The printer file as a PrinterSink that keeps its bytes in memory, for a preview that
// shows the filled label without writing or printing anything.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "generation/printer_sink.h"

namespace tandrel {

class MemoryPrinterSink final : public PrinterSink {
 public:
  void Write(std::string_view bytes) override { pending_.append(bytes); }
  // The bytes become the printer file only once the run has given them all.
  void Commit() override {
    bytes_ = std::move(pending_);
    pending_.clear();
    committed_ = true;
  }

  // The whole printer file of a committed run; empty before Commit.
  const std::string& Bytes() const { return bytes_; }
  bool Committed() const { return committed_; }

 private:
  std::string pending_;
  std::string bytes_;
  bool committed_ = false;
};

}  // namespace tandrel
