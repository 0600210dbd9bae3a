// The preview as a PrinterSink: the printer file goes on to the sink it stands beside (if
// any), and once it is whole each of its labels is drawn to a PNG file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "generation/memory_printer_sink.h"
#include "preview/label_preview.h"

namespace tandrel {

// The PNG paths of a preview: the first label at path, the next at "-2", "-3", … before
// its extension (OUT.png, OUT-2.png).
std::u16string PreviewLabelPath(const std::u16string& path, std::size_t labelIndex);

// Writes each label of a ZPL printer file to PNG files from path on; every file is replaced
// in one step. Returns the commands it did not draw. Fails with EPreviewNotZpl for another
// printer language, or as a file write fails.
std::vector<std::u16string> WritePreview(std::string_view printerFile, const std::u16string& path,
                                         const PreviewOptions& options);

// The command line's lines about a preview: the commands it did not draw, and where it went.
std::u16string PreviewNotDrawnText(const std::vector<std::u16string>& notDrawn);
std::u16string PreviewWrittenText(const std::u16string& path);

class PreviewPrinterSink final : public PrinterSink {
 public:
  // next may be null: the preview alone, with no printer file and nothing printed. The
  // commands the preview did not draw go to notDrawn once committed: the pipeline lets go of
  // its sink before the run is told.
  PreviewPrinterSink(std::unique_ptr<PrinterSink> next, std::u16string path, PreviewOptions options,
                     std::vector<std::u16string>& notDrawn);

  void Write(std::string_view bytes) override;
  // Commits the sink beside it first, so that the printer file is made even when the
  // preview then fails.
  void Commit() override;

 private:
  std::unique_ptr<PrinterSink> next_;
  MemoryPrinterSink bytes_;
  std::u16string path_;
  PreviewOptions options_;
  std::vector<std::u16string>& notDrawn_;
};

}  // namespace tandrel
