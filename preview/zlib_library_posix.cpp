#include "preview/zlib_library.h"

namespace tandrel {

const ZlibLibrary& Zlib() {
  return LoadedFunctions<ZlibLibrary>(TANDREL_ZLIB_SONAME, u"Komprimeringsbiblioteket zlib",
                                      [](const LoadedLibrary& library, ZlibLibrary& table) {
                                        bool found = true;
                                        TANDREL_ZLIB_FUNCTIONS(TANDREL_LOAD_FUNCTION)
                                        return found;
                                      });
}

}  // namespace tandrel
