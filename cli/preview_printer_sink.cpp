/*
 * Turns a printer file into numbered PNG files, either straight from bytes in hand or at the end
 * of a run. The sink passes each chunk on and keeps a copy, and its Commit hands the whole copy to
 * WritePreview, which renders first and then writes one file per label.
 */
#include "cli/preview_printer_sink.h"

#include <utility>

#include "platform/file_replacement.h"
#include "platform/unicode.h"

namespace tandrel {

std::u16string PreviewLabelPath(const std::u16string& path, std::size_t labelIndex) {
  if (labelIndex == 0) {
    return path;
  }
  // A dot starts the extension only when it comes after the last folder separator: label index 1
  // of "ut/a.png" gives "ut/a-2.png", while "v1.2/ut" gives "v1.2/ut-2".
  const std::size_t folderEnd = path.find_last_of(u"/\\");
  const std::size_t dot = path.rfind(u'.');
  const std::size_t at =
      dot == std::u16string::npos || (folderEnd != std::u16string::npos && dot < folderEnd)
          ? path.size()
          : dot;
  return path.substr(0, at) + u"-" + DecimalText(labelIndex + 1) + path.substr(at);
}

std::vector<std::u16string> WritePreview(std::string_view printerFile, const std::u16string& path,
                                         const PreviewOptions& options) {
  // Rendering comes before the first file is opened, so input that cannot be drawn leaves existing
  // pictures as they were.
  Preview preview = RenderPreview(printerFile, options);
  for (std::size_t i = 0; i < preview.labels.size(); ++i) {
    FileReplacement file(PreviewLabelPath(path, i));
    file.Write(EncodePng(preview.labels[i]));
    file.Commit();
  }
  return std::move(preview.notDrawn);
}

std::u16string PreviewNotDrawnText(const std::vector<std::u16string>& notDrawn) {
  std::u16string text = u"Forh\u00e5ndsvisningen tegnet ikke: ";
  for (std::size_t i = 0; i < notDrawn.size(); ++i) {
    text += (i > 0 ? u", " : u"") + notDrawn[i];
  }
  return text;
}

std::u16string PreviewWrittenText(const std::u16string& path) {
  return u"Forh\u00e5ndsvisning skrevet: " + path;
}

PreviewPrinterSink::PreviewPrinterSink(std::unique_ptr<PrinterSink> next, std::u16string path,
                                       PreviewOptions options,
                                       std::vector<std::u16string>& notDrawn)
    : next_(std::move(next)), path_(std::move(path)), options_(options), notDrawn_(notDrawn) {}

void PreviewPrinterSink::Write(std::string_view bytes) {
  if (next_) {
    next_->Write(bytes);
  }
  bytes_.Write(bytes);
}

void PreviewPrinterSink::Commit() {
  if (next_) {
    next_->Commit();
  }
  bytes_.Commit();
  // notDrawn_ refers to the caller's list, which must outlive this sink.
  notDrawn_ = WritePreview(bytes_.Bytes(), path_, options_);
}

}  // namespace tandrel
