// Values that no longer fit on a ZPL label: a filled field that ends past the print width
// (^PW) or below the label length (^LL), and a filled ^FB block that needs more lines than it
// holds, each named by its placeholder and the line of its field in the template.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/label_preview.h"
#include "preview/zpl_renderer.h"

namespace tandrel {

// The template's ^FD and ^FV fields, in order, with the placeholders in each.
struct FitTemplate {
  struct Field {
    std::size_t ordinal = 0;  // how many ^FD and ^FV come before it
    std::size_t line = 0;
    std::vector<std::u16string> placeholders;  // as written, "[Kunde]"
  };
  // The template with every placeholder empty, measured once, when first asked.
  class Emptied {
   public:
    explicit Emptied(std::string text) : text_(std::move(text)) {}
    // Where the fields end: a field that passes a limit even so does not fit by its design,
    // not by its value. Fails as measuring fails (a face of the preview missing).
    const std::vector<FieldExtent>& Fields(const PreviewOptions& options);

   private:
    std::string text_;
    std::mutex mutex_;
    bool measured_ = false;  // a measuring that failed is tried again
    std::vector<FieldExtent> fields_;
  };
  std::size_t fieldCount = 0;
  std::vector<Field> fields;  // only those that hold a placeholder
  std::shared_ptr<Emptied> emptied;
};

// Reads the fields of the template's text; none when it is not ZPL. Nothing is measured yet.
FitTemplate ReadFitTemplate(std::u16string_view templateText);

// The notes of one filled printer file (its bytes, the placeholders that got a value), and
// the check as the generation pipeline takes it (SetFilledFileCheck): given the template's
// text, the notes of each of its filled files, or nothing when no field holds a placeholder.
// It never fails a run: a label it cannot measure gets a note that it was not checked.
using FitNotes = std::function<std::vector<std::u16string>(
    std::string_view printerFile, const std::vector<std::u16string>& taken)>;
std::function<FitNotes(const std::u16string& templateText)> FitCheck(const PreviewOptions& options);

// The warnings for the filled printer file of the template: one per field whose value does
// not fit. taken are the placeholders that got their value in this run (names without the
// brackets); a field is named only by those. None when the filled file's fields no longer
// line up with the template's (a value that brought in a ^FD of its own).
std::vector<std::u16string> FitWarnings(const FitTemplate& fitTemplate,
                                        std::string_view printerFile,
                                        const std::vector<std::u16string>& taken,
                                        const PreviewOptions& options);

}  // namespace tandrel
