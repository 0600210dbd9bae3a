// The dots of one field before it is placed on the label: one byte a dot, so that text,
// barcodes and graphics are drawn upright and then turned and painted in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/label_preview.h"

namespace tandrel {

// How a field is turned: normal, 90° clockwise, 180°, 270° (read from bottom up).
enum class Orientation { kNormal, kRotated, kInverted, kBottomUp };

// How a field's dots reach the label: black, white (a white box) or each dot reversed
// (^FR, ^LR).
enum class PaintMode { kBlack, kWhite, kReverse };

struct DotMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> on;

  DotMask() = default;
  // measureOnly keeps the size and no dots: measuring draws nothing, so a long value costs no
  // memory.
  DotMask(int w, int h, bool measureOnly = false);
  bool At(int x, int y) const { return !on.empty() && on[Index(x, y)] != 0; }
  void Set(int x, int y) {
    if (!on.empty()) {
      on[Index(x, y)] = 1;
    }
  }
  // Sets the dots of a rectangle, clipped to the mask.
  void Fill(int x, int y, int w, int h);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
};

// A point of the upright mask as it lands once the mask is turned: the turned mask's
// top-left corner is (0, 0).
struct DotPoint {
  int x = 0;
  int y = 0;
};
DotPoint Turned(DotPoint point, const DotMask& mask, Orientation orientation);

// Paints the mask turned so that its top-left corner lands on (x, y), clipped to the label.
void Paint(LabelPicture& label, const DotMask& mask, Orientation orientation, int x, int y,
           PaintMode mode);

}  // namespace tandrel
