// expat's functions, as the data read as XML uses them. The Windows build links expat's
// static library in; on Linux Debian's shared library is loaded when a data file is first
// read as XML (under --strict, or with TolkXml=1), so that a run that reads none does not
// load it at every start.
#pragma once

#include <expat.h>

#include "platform/loaded_library.h"

// clang-format off
#define TANDREL_EXPAT_FUNCTIONS(X) \
  X(XML_ErrorString) \
  X(XML_GetCurrentByteCount) \
  X(XML_GetCurrentByteIndex) \
  X(XML_GetErrorCode) \
  X(XML_Parse) \
  X(XML_ParserCreate) \
  X(XML_ParserFree) \
  X(XML_SetElementHandler) \
  X(XML_SetUserData)
// clang-format on

namespace tandrel {

struct ExpatLibrary {
  TANDREL_EXPAT_FUNCTIONS(TANDREL_FUNCTION_POINTER)
};

// The library, loaded at the first call; throws Exception, naming the library, when it cannot
// be loaded.
const ExpatLibrary& Expat();

}  // namespace tandrel
