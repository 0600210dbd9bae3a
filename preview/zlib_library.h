// zlib's functions, as the preview uses them: packed graphics (^GF :Z64:) and the PNG it
// writes. The Windows build links zlib in; on Linux the shared library is loaded when one of
// them is first needed, so that a run that needs none does not load it at every start.
#pragma once

#include <zlib.h>

#include "platform/loaded_library.h"

// clang-format off
#define TANDREL_ZLIB_FUNCTIONS(X) \
  X(compress2) \
  X(compressBound) \
  X(crc32) \
  X(uncompress)
// clang-format on

namespace tandrel {

struct ZlibLibrary {
  TANDREL_ZLIB_FUNCTIONS(TANDREL_FUNCTION_POINTER)
};

// The library, loaded at the first call; throws Exception, naming the library, when it cannot
// be loaded.
const ZlibLibrary& Zlib();

}  // namespace tandrel
