#include "generation/expat_library.h"
#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel {

const ExpatLibrary& Expat() {
  static const LoadedLibrary library(TANDREL_EXPAT_SONAME);
  static bool found = static_cast<bool>(library);
  static const ExpatLibrary loaded = [] {
    ExpatLibrary table;
    TANDREL_EXPAT_FUNCTIONS(TANDREL_LOAD_FUNCTION)
    return table;
  }();
  if (!found) {
    throw Exception(u"XML-biblioteket expat (" + Utf8ToUtf16(TANDREL_EXPAT_SONAME) +
                    u") finnes ikke p\u00e5 denne maskinen");
  }
  return loaded;
}

}  // namespace tandrel
