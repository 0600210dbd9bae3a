#include "generation/expat_library.h"

namespace tandrel {

const ExpatLibrary& Expat() {
  static const ExpatLibrary table{TANDREL_EXPAT_FUNCTIONS(TANDREL_LINK_FUNCTION)};
  return table;
}

}  // namespace tandrel
