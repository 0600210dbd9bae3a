/*
 * Holds a field's dots upright, one byte each, and paints them turned into the packed bits of a
 * label. Paint walks the set dots of a mask, sends each through Turned and drops those that land
 * outside the label. A mask made for measuring has a size but an empty vector, and that emptiness
 * is what makes drawing and painting do nothing.
 */
#include "preview/dot_mask.h"

#include <algorithm>

namespace tandrel {

// The vector is sized from the members, already clamped to zero, so a negative size gives an empty
// mask.
DotMask::DotMask(int w, int h, bool measureOnly)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      on(measureOnly ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

void DotMask::Fill(int x, int y, int w, int h) {
  if (on.empty()) {
    return;
  }
  // Clipped here because Set does not check its bounds.
  const int left = std::max(x, 0);
  const int right = std::min(x + w, width);
  const int top = std::max(y, 0);
  const int bottom = std::min(y + h, height);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      Set(column, row);
    }
  }
}

// In a mask 3 wide and 2 high, the corner (0, 0) lands on (1, 0) rotated, (2, 1) inverted and (0,
// 2) bottom up.
DotPoint Turned(DotPoint point, const DotMask& mask, Orientation orientation) {
  switch (orientation) {
    case Orientation::kRotated:
      return {mask.height - 1 - point.y, point.x};
    case Orientation::kInverted:
      return {mask.width - 1 - point.x, mask.height - 1 - point.y};
    case Orientation::kBottomUp:
      return {point.y, mask.width - 1 - point.x};
    case Orientation::kNormal:
      break;
  }
  return point;
}

void Paint(LabelPicture& label, const DotMask& mask, Orientation orientation, int x, int y,
           PaintMode mode) {
  if (mask.on.empty()) {
    return;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(label.width + 7) / 8;
  for (int v = 0; v < mask.height; ++v) {
    for (int u = 0; u < mask.width; ++u) {
      if (!mask.At(u, v)) {
        continue;
      }
      const DotPoint turned = Turned({u, v}, mask, orientation);
      const int lx = x + turned.x;
      const int ly = y + turned.y;
      if (lx < 0 || ly < 0 || lx >= label.width || ly >= label.height) {
        continue;
      }
      std::uint8_t& byte =
          label.dots[static_cast<std::size_t>(ly) * rowBytes + static_cast<std::size_t>(lx) / 8];
      // Dot 10 of a row is bit 0x20 of byte 1.
      const auto bit = static_cast<std::uint8_t>(0x80u >> (lx % 8));
      switch (mode) {
        case PaintMode::kBlack:
          byte = static_cast<std::uint8_t>(byte | bit);
          break;
        case PaintMode::kWhite:
          byte = static_cast<std::uint8_t>(byte & ~bit);
          break;
        case PaintMode::kReverse:
          byte = static_cast<std::uint8_t>(byte ^ bit);
          break;
      }
    }
  }
}

}  // namespace tandrel
