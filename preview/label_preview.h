// A picture of each label in a ZPL printer file, drawn without a printer, for the preview
// on the command line and in the windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

namespace tandrel {

// A printer file in another printer language than ZPL; the message says so in Norwegian.
class EPreviewNotZpl : public Exception {
 public:
  using Exception::Exception;
};

struct LabelSize {
  double widthMm = 101.6;
  double lengthMm = 152.4;
};

struct PreviewOptions {
  LabelSize size;
  int dotsPerMm = 8;
};

// One label as a 1-bit picture: rows top to bottom, each row packed 8 dots a byte, most
// significant bit first, padded to whole bytes; a set bit is a black dot.
struct LabelPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> dots;
};

struct Preview {
  std::vector<LabelPicture> labels;      // one per ^XA…^XZ
  std::vector<std::u16string> notDrawn;  // commands skipped, e.g. u"^MD (2)"
};

// Throws EPreviewNotZpl (an Exception) with a Norwegian message for a printer file in
// another printer language.
Preview RenderPreview(std::string_view printerFile, const PreviewOptions& options);
std::string EncodePng(const LabelPicture& picture);

}  // namespace tandrel
