#include "preview/zint_library.h"

namespace tandrel {

const ZintLibrary& Zint() {
  static const ZintLibrary library{&ZBarcode_Create, &ZBarcode_Encode, &ZBarcode_Buffer,
                                   &ZBarcode_Delete};
  return library;
}

}  // namespace tandrel
