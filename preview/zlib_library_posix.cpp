/*
 * Hands LoadedFunctions zlib's soname, display name and function list to fill the table.
 */
#include "preview/zlib_library.h"

namespace tandrel {

const ZlibLibrary& Zlib() {
  return LoadedFunctions<ZlibLibrary>(TANDREL_ZLIB_SONAME, u"Komprimeringsbiblioteket zlib",
                                      TANDREL_LOAD_FUNCTIONS(ZlibLibrary, TANDREL_ZLIB_FUNCTIONS));
}

}  // namespace tandrel
