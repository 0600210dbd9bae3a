#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  static const LoadedLibrary library(TANDREL_ZINT_SONAME);
  static bool found = static_cast<bool>(library);
  static const ZintLibrary loaded = [] {
    ZintLibrary table;
    TANDREL_ZINT_FUNCTIONS(TANDREL_LOAD_FUNCTION)
    return table;
  }();
  if (!found) {
    throw Exception(u"Strekkodebiblioteket zint (" + Utf8ToUtf16(TANDREL_ZINT_SONAME) +
                    u") finnes ikke p\u00e5 denne maskinen");
  }
  return loaded;
}

}  // namespace tandrel
