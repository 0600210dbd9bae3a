/*
 * Hands LoadedFunctions zint's soname, display name and function list to fill the table.
 */
#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  return LoadedFunctions<ZintLibrary>(TANDREL_ZINT_SONAME, u"Strekkodebiblioteket zint",
                                      TANDREL_LOAD_FUNCTIONS(ZintLibrary, TANDREL_ZINT_FUNCTIONS));
}

}  // namespace tandrel
