#include "platform/exceptions.h"
#include "platform/loaded_library.h"
#include "platform/unicode.h"
#include "preview/zint_library.h"

namespace tandrel {

namespace {

// The library by the soname the build found (TANDREL_ZINT_SONAME).
struct LoadedZint {
  LoadedZint()
      : library(TANDREL_ZINT_SONAME),
        functions{library.Find<decltype(ZintLibrary::create)>("ZBarcode_Create"),
                  library.Find<decltype(ZintLibrary::encode)>("ZBarcode_Encode"),
                  library.Find<decltype(ZintLibrary::buffer)>("ZBarcode_Buffer"),
                  library.Find<decltype(ZintLibrary::remove)>("ZBarcode_Delete")} {}

  bool Complete() const {
    return functions.create != nullptr && functions.encode != nullptr &&
           functions.buffer != nullptr && functions.remove != nullptr;
  }

  LoadedLibrary library;
  ZintLibrary functions;
};

}  // namespace

const ZintLibrary& Zint() {
  static const LoadedZint zint;
  if (!zint.Complete()) {
    throw Exception(u"Strekkodebiblioteket zint (" + Utf8ToUtf16(TANDREL_ZINT_SONAME) +
                    u") finnes ikke p\u00e5 denne maskinen");
  }
  return zint.functions;
}

}  // namespace tandrel
