// The pictures of ^GF and ~DG: ASCII hex with the printer's compression letters, or
// ":Z64:" (zlib, then base64) and ":B64:" (base64).
#pragma once

#include <string_view>

#include "preview/dot_mask.h"

namespace tandrel {

// The picture of totalBytes bytes, bytesPerRow to a row, most significant bit leftmost.
// Data that ends early leaves the rest white.
DotMask DecodeGraphic(std::string_view data, int totalBytes, int bytesPerRow);

}  // namespace tandrel
