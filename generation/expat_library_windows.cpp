#include "generation/expat_library.h"

namespace tandrel {

const ExpatLibrary& Expat() {
  static const ExpatLibrary library = [] {
    ExpatLibrary table;
    TANDREL_EXPAT_FUNCTIONS(TANDREL_LINK_FUNCTION)
    return table;
  }();
  return library;
}

}  // namespace tandrel
