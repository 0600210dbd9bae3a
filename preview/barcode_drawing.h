// Barcodes drawn from zint's modules at the printer's own sizes: bars and modules exactly as
// wide as ^BY (or the command's magnification) asks, so the picture scans like the label.
#pragma once

#include <string>

#include "preview/dot_mask.h"

namespace tandrel {

struct BarcodeRequest {
  int symbology = 0;  // zint's number
  std::string data;   // the bytes to encode
  std::string primary;
  int option1 = -1;
  int option2 = 0;
  int option3 = 0;
  bool twoWidths = false;  // Code 39 and 2 of 5: wide elements are moduleWidth × ratio
  int moduleWidth = 2;     // dots; also the height of a matrix module
  double ratio = 3.0;
  int height = 10;  // bars of a linear code, rows of a stacked one (dots)
  bool humanReadable = false;
  bool humanReadableAbove = false;
  int dotsPerMm = 8;
  // Only its size and where its bars end: the mask holds no dots (DotMask's measureOnly).
  bool measureOnly = false;
};

struct BarcodeMask {
  DotMask mask;
  int barsBottom = 0;  // the row below the bars: where ^FT places a barcode
};

// Throws Exception with zint's reason when the data cannot be encoded.
BarcodeMask DrawBarcode(const BarcodeRequest& request);

}  // namespace tandrel
