#include "preview/zlib_library.h"

namespace tandrel {

const ZlibLibrary& Zlib() {
  static const ZlibLibrary library = [] {
    ZlibLibrary table;
    TANDREL_ZLIB_FUNCTIONS(TANDREL_LINK_FUNCTION)
    return table;
  }();
  return library;
}

}  // namespace tandrel
