#include "ui/preview_form.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "generation/memory_printer_sink.h"
#include "preview/fit_check.h"
#include "preview/preview_settings.h"
#include "ui/handler_guard.h"

namespace tandrel {

namespace {

// The text of the failure being handled, as the error box would show it.
std::u16string FailureText() {
  return CurrentFailureText().value_or(u"");
}

// Hands a run's bytes on to a sink that outlives the run (the pipeline lets go of the sink it
// opened when the run ends).
class SinkInto final : public PrinterSink {
 public:
  explicit SinkInto(PrinterSink& target) : target_(target) {}
  void Write(std::string_view bytes) override { target_.Write(bytes); }
  void Commit() override { target_.Commit(); }

 private:
  PrinterSink& target_;
};

// The printer file of the run, or its failure's text.
struct FilledFile {
  std::string bytes;
  PreviewOptions options;  // the label size and density of the settings
  std::vector<std::u16string> warnings;
  std::optional<std::u16string> failure;
};

FilledFile FillIntoMemory(const GenerationPaths& paths, const SettingsSource& settings) {
  FilledFile filled;
  try {
    filled.options = ReadPreviewOptions(settings);
  } catch (...) {
    filled.failure = FailureText();
    return filled;
  }
  GenerationPipeline pipeline(settings, ReadInputFile);
  // The values that do not fit the label, as every ZPL run of the command line warns of them.
  pipeline.SetFilledFileCheck(FitCheck(filled.options));
  std::optional<RunFailure> failure = pipeline.Prepare(paths.Mal);
  if (!failure) {
    MemoryPrinterSink memory;
    const SinkOpener openMemory = [&memory] { return std::make_unique<SinkInto>(memory); };
    RunOutcome outcome = pipeline.Run(paths.Xml, &openMemory);
    failure = outcome.failure;
    if (!failure && memory.Committed()) {
      filled.bytes = memory.Bytes();
      filled.warnings = std::move(outcome.warnings);
    }
  }
  if (failure) {
    try {
      failure->Rethrow();
    } catch (...) {
      filled.failure = FailureText();
    }
  }
  return filled;
}

std::u16string ToText(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// "Ikke tegnet: ^MD (2), ^XY (1)".
std::u16string NotDrawnText(const std::vector<std::u16string>& commands) {
  std::u16string text = u"Ikke tegnet: ";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    text += (i == 0 ? u"" : u", ") + commands[i];
  }
  return text;
}

}  // namespace

PictureSize DrawnSize(int width, int height, PreviewZoom zoom, PictureSize area) {
  if (zoom == PreviewZoom::kOneToOne || width <= 0 || height <= 0) {
    return {width, height};
  }
  const double scale = std::min(static_cast<double>(std::max(area.width, 1)) / width,
                                static_cast<double>(std::max(area.height, 1)) / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

void PreviewForm::Update(const GenerationPaths& paths, const SettingsSource& settings) {
  notes_.clear();
  FilledFile filled = FillIntoMemory(paths, settings);
  Preview drawn;
  if (filled.failure) {
    notes_.push_back(*filled.failure);
  } else {
    try {
      drawn = RenderPreview(filled.bytes, filled.options);
    } catch (...) {
      notes_.push_back(FailureText());
    }
  }
  if (!notes_.empty()) {
    // No label rather than an old one: what is shown is always what the fields make now.
    preview_ = {};
    current_ = 0;
    notes_.insert(notes_.end(), filled.warnings.begin(), filled.warnings.end());
    return;
  }
  // The same label stays in view when the file still has it, as after "Generer".
  const int previous = updated_ ? current_ : 0;
  preview_ = std::move(drawn);
  updated_ = true;
  current_ = std::clamp(previous, 0, std::max(LabelCount() - 1, 0));
  notes_ = std::move(filled.warnings);
  if (!preview_.notDrawn.empty()) {
    notes_.push_back(NotDrawnText(preview_.notDrawn));
  }
}

void PreviewForm::NextClick() {
  if (HasNext()) {
    ++current_;
  }
}

void PreviewForm::PreviousClick() {
  if (HasPrevious()) {
    --current_;
  }
}

void PreviewForm::ZoomClick() {
  zoom_ = zoom_ == PreviewZoom::kFit ? PreviewZoom::kOneToOne : PreviewZoom::kFit;
}

const LabelPicture* PreviewForm::CurrentLabel() const {
  return LabelCount() > 0 ? &preview_.labels[static_cast<std::size_t>(current_)] : nullptr;
}

std::u16string PreviewForm::PageText() const {
  if (LabelCount() == 0) {
    return u"Ingen etikett";
  }
  return u"Etikett " + ToText(current_ + 1) + u" av " + ToText(LabelCount());
}

std::u16string PreviewForm::ZoomButtonText() const {
  return zoom_ == PreviewZoom::kFit ? u"1:1" : u"Tilpass";
}

}  // namespace tandrel
