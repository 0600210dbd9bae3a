/*
 * Draws the labels of a printer file by running it through a ZplRenderer, after refusing with
 * EPreviewNotZpl a file that has no ^XA in it.
 */
#include "preview/label_preview.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "preview/zpl_renderer.h"

namespace tandrel {

Preview RenderPreview(std::string_view printerFile, const PreviewOptions& options) {
  if (printerFile.find("^XA") == std::string_view::npos) {
    throw EPreviewNotZpl(
        u"Printerfilen er ikke ZPL (den har ingen ^XA); forh\u00e5ndsvisningen tegner bare ZPL");
  }
  ZplRenderer renderer(options);
  renderer.Run(printerFile);
  return renderer.TakePreview();
}

}  // namespace tandrel
