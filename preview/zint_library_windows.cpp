/*
 * Serves zint's functions from one table, built at first call.
 */
#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  static const ZintLibrary table{TANDREL_ZINT_FUNCTIONS(TANDREL_LINK_FUNCTION)};
  return table;
}

}  // namespace tandrel
