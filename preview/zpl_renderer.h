// Reads a ZPL printer file command by command and draws each label.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "preview/dot_mask.h"
#include "preview/label_preview.h"
#include "preview/label_text.h"

namespace tandrel {

// Where a field with data (text or barcode) ended up, for the checks of values that do not fit.
struct FieldExtent {
  std::size_t label = 0;     // index of its label
  std::size_t ordinal = 0;   // how many ^FD and ^FV come before its own in the printer file
  int right = 0;             // one past its rightmost dot on the label
  int bottom = 0;            // one past its lowest dot
  int blockLines = 0;        // the lines of its ^FB; 0 without one
  int blockLinesNeeded = 0;  // the lines its text needs in that block
};

class ZplRenderer {
 public:
  // measureOnly notes where the fields go and how large the labels are, and draws nothing.
  explicit ZplRenderer(const PreviewOptions& options, bool measureOnly = false);
  void Run(std::string_view printerFile);
  const std::vector<FieldExtent>& Fields() const { return fields_; }
  Preview TakePreview();

 private:
  struct Block {
    int width = 0;
    int lines = 1;
    int spacing = 0;
    char justify = 'L';
  };
  struct Field {
    int x = 0;
    int y = 0;
    bool typeset = false;  // ^FT: the origin is the baseline, not the top-left corner
    std::optional<LabelFont> font;
    std::optional<Orientation> orientation;
    bool reverse = false;
    std::optional<char> hexIndicator;
    std::optional<Block> block;
    std::string barcode;  // its command, such as "^BC", with its parameters after it
    std::string barcodeParameters;
    std::optional<std::string> data;
    std::size_t dataOrdinal = 0;
  };
  struct PendingPaint {
    DotMask mask;
    Orientation orientation = Orientation::kNormal;
    int x = 0;
    int y = 0;
    PaintMode mode = PaintMode::kBlack;
  };

  void Command(std::string_view name, std::string_view parameters);
  bool LabelCommand(std::string_view name, const std::vector<std::string_view>& parameters);
  bool FieldCommand(std::string_view name, std::string_view parameters,
                    const std::vector<std::string_view>& split);
  bool GraphicCommand(std::string_view name, std::string_view parameters,
                      const std::vector<std::string_view>& split);
  void EndField();
  void EndLabel();
  void DrawText(const std::string& data);
  void DrawBarcodeField(const std::string& data);
  // Queues a field's mask at the field origin: ^FO places there the top-left corner of the
  // field's box (the mask below headroom rows left for accents), turned; ^FT the anchor of
  // the upright mask. recordExtent notes where the box lands, for the checks of fit.
  void Place(DotMask mask, Orientation orientation, int headroom, DotPoint anchor, PaintMode mode,
             bool recordExtent, int blockLines = 0, int blockLinesNeeded = 0);
  void PlaceGraphic(DotMask mask, bool white);
  std::u32string DecodeText(std::string_view bytes) const;
  PaintMode FieldMode() const;

  PreviewOptions options_;
  bool measureOnly_ = false;
  std::size_t dataCount_ = 0;
  Preview preview_;
  std::map<std::string, int> notDrawnCounts_;
  std::vector<FieldExtent> fields_;
  std::vector<PendingPaint> paints_;
  std::map<std::string, DotMask> storedGraphics_;
  std::set<char> scalableAliases_;
  Field field_;
  bool inLabel_ = false;
  int printWidth_ = 0;
  int labelLength_ = 0;
  int homeX_ = 0;
  int homeY_ = 0;
  bool reverseAll_ = false;
  Orientation defaultOrientation_ = Orientation::kNormal;
  LabelFont defaultFont_{'A', 9, 5};
  int moduleWidth_ = 2;
  double ratio_ = 3.0;
  int barHeight_ = 10;
  int characterSet_ = 0;
};

}  // namespace tandrel
