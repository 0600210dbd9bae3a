#include "generation/expat_library.h"

namespace tandrel {

const ExpatLibrary& Expat() {
  return LoadedFunctions<ExpatLibrary>(TANDREL_EXPAT_SONAME, u"XML-biblioteket expat",
                                       [](const LoadedLibrary& library, ExpatLibrary& table) {
                                         bool found = true;
                                         TANDREL_EXPAT_FUNCTIONS(TANDREL_LOAD_FUNCTION)
                                         return found;
                                       });
}

}  // namespace tandrel
