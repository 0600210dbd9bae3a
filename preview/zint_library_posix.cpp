#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  return LoadedFunctions<ZintLibrary>(TANDREL_ZINT_SONAME, u"Strekkodebiblioteket zint",
                                      [](const LoadedLibrary& library, ZintLibrary& table) {
                                        bool found = true;
                                        TANDREL_ZINT_FUNCTIONS(TANDREL_LOAD_FUNCTION)
                                        return found;
                                      });
}

}  // namespace tandrel
