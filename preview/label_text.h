// Text in the printer's fonts: font 0 scalable from a condensed bold sans, the bitmap fonts
// A to H from a fixed-width face at their cell sizes. Both faces are read from the "fonts"
// folder beside the program (installed on Linux: the prefix's share/tandrel/fonts), never
// looked up among the system's fonts, so every build draws the same dots.
#pragma once

#include <string_view>
#include <vector>

#include "preview/dot_mask.h"

namespace tandrel {

struct FontFace;

struct LabelFont {
  char name = 'A';  // '0' and aliases of downloaded fonts are scalable
  int height = 0;   // dots; 0 takes the font's own
  int width = 0;    // dots; 0 follows the height
};

// Whether both faces have been read: from then on nothing is measured or drawn without its
// face, so no text fails for want of one.
bool BothFacesRead();

class TextStyle {
 public:
  explicit TextStyle(const LabelFont& font);

  // The height of one line (the character cell) and where in it the baseline lies.
  int LineHeight() const { return height_; }
  int Baseline() const { return baseline_; }
  int Width(std::u32string_view text) const;
  // How many characters from the start of the text fit in the width.
  std::size_t FittingLength(std::u32string_view text, int width) const;
  // Only measures from now on: Draw leaves the mask as it is.
  void SetMeasureOnly(bool measureOnly) { measureOnly_ = measureOnly; }
  // Draws the text with its baseline at row baselineY of the mask, starting at column x.
  void Draw(DotMask& mask, int x, int baselineY, std::u32string_view text) const;

 private:
  const FontFace* face_ = nullptr;
  bool fixed_ = false;
  float scaleX_ = 1;
  float scaleY_ = 1;
  int height_ = 0;
  int baseline_ = 0;
  int advance_ = 0;  // a fixed-width font's advance
  bool measureOnly_ = false;
};

}  // namespace tandrel
