#include "generation/expat_library.h"

namespace tandrel {

const ExpatLibrary& Expat() {
  return LoadedFunctions<ExpatLibrary>(
      TANDREL_EXPAT_SONAME, u"XML-biblioteket expat",
      TANDREL_LOAD_FUNCTIONS(ExpatLibrary, TANDREL_EXPAT_FUNCTIONS));
}

}  // namespace tandrel
