#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  static const ZintLibrary library = [] {
    ZintLibrary table;
    TANDREL_ZINT_FUNCTIONS(TANDREL_LINK_FUNCTION)
    return table;
  }();
  return library;
}

}  // namespace tandrel
