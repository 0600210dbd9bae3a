// The preview window "Forhåndsvisning", free of any toolkit: the label filled from the main
// window's three fields through the generation pipeline into memory (nothing is written or
// printed), drawn by the renderer; which label is shown, at which size, and the texts under
// it. Each toolkit's preview window draws what this holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generation/generation_pipeline.h"
#include "preview/label_preview.h"
#include "settings/settings_source.h"

namespace tandrel {

inline const std::u16string kPreviewCaption = u"Forh\u00e5ndsvisning";
// The item of the main window's window menu (Windows) or context menu (Linux), with its key.
inline const std::u16string kPreviewMenuItem = u"Forh\u00e5ndsvisning\tF5";

enum class PreviewZoom {
  kFit,       // the whole label in the window, its proportions kept
  kOneToOne,  // one dot of the label a pixel of the screen
};

struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size a label of width x height dots is drawn in an area of the window.
PictureSize DrawnSize(int width, int height, PreviewZoom zoom, PictureSize area);

class PreviewForm {
 public:
  // Fills the template with the data file of the paths through the generation pipeline into
  // memory, with the settings' options and values, and draws its labels at the label size and
  // density of "Etikett" and "Punkttetthet". The printer path and the printer of "Skriver"
  // are not used: nothing is written or printed, and the settings file is only read. A run or
  // a drawing that fails shows its message among the notes and no label. After an update the
  // same label number stays in view where the file still has it.
  void Update(const GenerationPaths& paths, const SettingsSource& settings);

  void NextClick();
  void PreviousClick();
  // Between the whole label in the window and one dot a pixel.
  void ZoomClick();

  // The label shown, or nothing when the run made none.
  const LabelPicture* CurrentLabel() const;
  int LabelCount() const { return static_cast<int>(preview_.labels.size()); }
  int CurrentIndex() const { return current_; }
  bool HasPrevious() const { return current_ > 0; }
  bool HasNext() const { return current_ + 1 < LabelCount(); }
  // "Etikett 2 av 3", or why there is none.
  std::u16string PageText() const;
  PreviewZoom Zoom() const { return zoom_; }
  // The zoom the button switches to.
  std::u16string ZoomButtonText() const;
  // Under the label, one line each: the run's failure, the run's warnings (values that do not
  // fit, placeholders without a value, what the printer makes of the file) and the commands
  // the renderer did not draw.
  const std::vector<std::u16string>& Notes() const { return notes_; }

 private:
  Preview preview_;
  int current_ = 0;
  PreviewZoom zoom_ = PreviewZoom::kFit;
  std::vector<std::u16string> notes_;
  bool updated_ = false;
};

}  // namespace tandrel
