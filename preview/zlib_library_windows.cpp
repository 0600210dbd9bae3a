/*
 * Serves zlib's functions from one table, built at first call.
 */
#include "preview/zlib_library.h"

namespace tandrel {

const ZlibLibrary& Zlib() {
  static const ZlibLibrary table{TANDREL_ZLIB_FUNCTIONS(TANDREL_LINK_FUNCTION)};
  return table;
}

}  // namespace tandrel
