// zint's functions, as the barcodes of the preview use them. The Windows build links zint's
// static library in; on Linux the shared library is loaded at the first barcode drawn or
// measured, so that a run that draws none (a label from the command line under --quiet, a
// batch) does not load it, and the libpng it brings, at every start.
#pragma once

#include <zint.h>

namespace tandrel {

struct ZintLibrary {
  decltype(&::ZBarcode_Create) create = nullptr;
  decltype(&::ZBarcode_Encode) encode = nullptr;
  decltype(&::ZBarcode_Buffer) buffer = nullptr;
  decltype(&::ZBarcode_Delete) remove = nullptr;
};

// The library, loaded at the first call; throws Exception, saying which library is missing,
// when it cannot be loaded.
const ZintLibrary& Zint();

}  // namespace tandrel
