// zint's functions, as the barcodes of the preview use them. The Windows build links zint's
// static library in; on Linux the shared library is loaded at the first barcode measured or
// drawn, so that a run that has none to measure (a label from the command line under
// --quiet, a batch) does not load it, and the libpng it brings, at every start.
#pragma once

#include <zint.h>

#include "platform/loaded_library.h"

// clang-format off
#define TANDREL_ZINT_FUNCTIONS(X) \
  X(ZBarcode_Buffer) \
  X(ZBarcode_Create) \
  X(ZBarcode_Delete) \
  X(ZBarcode_Encode)
// clang-format on

namespace tandrel {

struct ZintLibrary {
  TANDREL_ZINT_FUNCTIONS(TANDREL_FUNCTION_POINTER)
};

// The library, loaded at the first call; throws Exception, naming the library, when it cannot
// be loaded.
const ZintLibrary& Zint();

}  // namespace tandrel
