#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "preview/zlib_library.h"

namespace tandrel {

const ZlibLibrary& Zlib() {
  static const LoadedLibrary library(TANDREL_ZLIB_SONAME);
  static bool found = static_cast<bool>(library);
  static const ZlibLibrary loaded = [] {
    ZlibLibrary table;
    TANDREL_ZLIB_FUNCTIONS(TANDREL_LOAD_FUNCTION)
    return table;
  }();
  if (!found) {
    throw Exception(u"Komprimeringsbiblioteket zlib (" + Utf8ToUtf16(TANDREL_ZLIB_SONAME) +
                    u") finnes ikke p\u00e5 denne maskinen");
  }
  return loaded;
}

}  // namespace tandrel
