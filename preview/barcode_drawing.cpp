/*
 * Turns a barcode request into a mask of dots: zint encodes the data, and the code here decides
 * how large each module becomes. DrawBarcode fills in a zint symbol, encodes it and picks a
 * painter by kind: zint's own raster for MaxiCode, a grid of modules for matrix and stacked codes,
 * and runs of bars for linear ones. Only linear codes can get an interpretation line. measureOnly
 * is handed to each mask and skips the loops over single dots, while the sizes are worked out as
 * for a real drawing. barsBottom is the row just below the bars, whether or not text follows.
 */
#include "preview/barcode_drawing.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"
#include "preview/label_text.h"
#include "preview/zint_library.h"

namespace tandrel {

namespace {

// Gives ZintSymbol a function it can name as a template argument, so that the symbol is freed on
// each return and throw.
void DeleteSymbol(zint_symbol* symbol) noexcept {
  Zint().ZBarcode_Delete(symbol);
}

using ZintSymbol = UniqueResource<zint_symbol*, DeleteSymbol>;

// zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool ModuleIsSet(const zint_symbol& symbol, int row, int column) {
  return ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

// These codes get square modules. Another code with several rows takes request.height for each row
// instead.
bool IsMatrix(int symbology) {
  return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX ||
         symbology == BARCODE_AZTEC;
}

// A linear code's bars: each run of modules one element, wide ones at the ^BY ratio for
// the codes of two widths.
DotMask LinearBars(const zint_symbol& symbol, const BarcodeRequest& request) {
  // The runs are collected first because the mask needs the total width before a bar can be filled
  // in.
  std::vector<std::pair<bool, int>> elements;  // bar or space, dots wide
  int width = 0;
  for (int column = 0; column < symbol.width;) {
    const bool bar = ModuleIsSet(symbol, 0, column);
    int run = 0;
    while (column < symbol.width && ModuleIsSet(symbol, 0, column) == bar) {
      ++run;
      ++column;
    }
    // With two widths, zint's own count for a wide element is ignored: at moduleWidth 3 and ratio
    // 2.5 it becomes 7.5, rounded to 8 dots, and a narrow one 3. In other codes a run of 4 modules
    // is 12 dots.
    const int dots = request.twoWidths && run > 1
                         ? static_cast<int>(std::lround(request.moduleWidth * request.ratio))
                         : run * request.moduleWidth;
    elements.emplace_back(bar, dots);
    width += dots;
  }
  DotMask bars(width, request.height, request.measureOnly);
  int x = 0;
  for (const auto& [bar, dots] : elements) {
    if (bar) {
      bars.Fill(x, 0, dots, request.height);
    }
    x += dots;
  }
  return bars;
}

// A stacked or matrix code: every module a square of moduleWidth (rows of a stacked code
// are request.height tall).
DotMask Modules(const zint_symbol& symbol, const BarcodeRequest& request, int rowHeight) {
  DotMask modules(symbol.width * request.moduleWidth, symbol.rows * rowHeight, request.measureOnly);
  for (int row = 0; row < symbol.rows && !request.measureOnly; ++row) {
    for (int column = 0; column < symbol.width; ++column) {
      if (ModuleIsSet(symbol, row, column)) {
        modules.Fill(column * request.moduleWidth, row * rowHeight, request.moduleWidth, rowHeight);
      }
    }
  }
  return modules;
}

// MaxiCode's hexagons and bullseye from zint's own raster, sized to its fixed inch.
DotMask MaxiCodeRaster(zint_symbol& symbol, const BarcodeRequest& request) {
  // Without zint's readable text, the raster holds the symbol alone and can be stretched over the
  // whole mask.
  symbol.show_hrt = 0;
  symbol.scale = 1.0f;
  // Results below ZINT_ERROR are warnings, and the raster is still used.
  if (Zint().ZBarcode_Buffer(&symbol, 0) >= ZINT_ERROR) {
    throw Exception(u"MaxiCode kan ikke tegnes");
  }
  // The size follows from the resolution alone, not from moduleWidth: 8 dots per mm give 225 by
  // 215 dots.
  const int target = static_cast<int>(std::lround(request.dotsPerMm * 28.14));
  DotMask mask(target, static_cast<int>(std::lround(request.dotsPerMm * 26.91)),
               request.measureOnly);
  for (int y = 0; y < mask.height && !request.measureOnly; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      // Each dot takes the raster pixel at the same proportion, rounded down, so the index stays
      // inside: for 225 dots over 300 pixels, the last x, 224, reads pixel 298.
      const int sx = x * symbol.bitmap_width / mask.width;
      const int sy = y * symbol.bitmap_height / mask.height;
      const unsigned char* pixel =
          symbol.bitmap +
          3 * (static_cast<std::size_t>(sy) * static_cast<std::size_t>(symbol.bitmap_width) +
               static_cast<std::size_t>(sx));
      // The raster has three bytes per pixel; the first is enough to tell dark from light.
      if (pixel[0] < 128) {
        mask.Set(x, y);
      }
    }
  }
  return mask;
}

}  // namespace

BarcodeMask DrawBarcode(const BarcodeRequest& request) {
  ZintSymbol symbol(Zint().ZBarcode_Create());
  if (!symbol) {
    throw std::bad_alloc();
  }
  symbol->symbology = request.symbology;
  // The data is taken as bytes, not as UTF-8 to be converted.
  symbol->input_mode = DATA_MODE;
  symbol->option_1 = request.option1;
  symbol->option_2 = request.option2;
  symbol->option_3 = request.option3;
  // At most 127 bytes are copied, which leaves the field's last byte as the closing zero; a longer
  // text is cut.
  std::copy_n(request.primary.begin(), std::min<std::size_t>(request.primary.size(), 127),
              symbol->primary);
  const auto* data = reinterpret_cast<const unsigned char*>(request.data.data());
  if (Zint().ZBarcode_Encode(symbol.get(), data, static_cast<int>(request.data.size())) >=
      ZINT_ERROR) {
    // The message copies errtxt before unwinding frees the symbol that holds it.
    throw Exception(u"Strekkoden kan ikke lages: " + Utf8ToUtf16(symbol->errtxt));
  }
  BarcodeMask result;
  // MaxiCode and the matrix codes must be handled before the test on rows: they have several rows
  // too and would otherwise be drawn as stacked codes.
  if (request.symbology == BARCODE_MAXICODE) {
    result.mask = MaxiCodeRaster(*symbol.get(), request);
    result.barsBottom = result.mask.height;
    return result;
  }
  if (IsMatrix(request.symbology)) {
    result.mask = Modules(*symbol.get(), request, request.moduleWidth);
    result.barsBottom = result.mask.height;
    return result;
  }
  if (symbol->rows > 1) {
    result.mask = Modules(*symbol.get(), request, request.height);
    result.barsBottom = result.mask.height;
    return result;
  }
  DotMask bars = LinearBars(*symbol.get(), request);
  if (!request.humanReadable) {
    result.barsBottom = bars.height;
    result.mask = std::move(bars);
    return result;
  }
  // The interpretation line, centred, in a bitmap font that grows with the module width.
  TextStyle style(LabelFont{'A', 9 * request.moduleWidth, 5 * request.moduleWidth});
  style.SetMeasureOnly(request.measureOnly);
  const std::u16string text16 = Utf8ToUtf16(reinterpret_cast<const char*>(symbol->text));
  const std::u32string text(text16.begin(), text16.end());
  const int gap = request.moduleWidth;
  const int textHeight = style.LineHeight() + gap;
  // As wide as the wider of bars and text, so that either can be centred over the other.
  DotMask whole(std::max(bars.width, style.Width(text)), bars.height + textHeight,
                request.measureOnly);
  // With bars 100 dots high and a textHeight of 20, text above puts the bars at rows 20 to 119 and
  // barsBottom at 120; text below leaves them at 0 to 99 and barsBottom at 100.
  const int barsTop = request.humanReadableAbove ? textHeight : 0;
  const int barsLeft = (whole.width - bars.width) / 2;
  for (int y = 0; y < bars.height && !request.measureOnly; ++y) {
    for (int x = 0; x < bars.width; ++x) {
      if (bars.At(x, y)) {
        whole.Set(barsLeft + x, barsTop + y);
      }
    }
  }
  // The gap lies between text and bars either way: textHeight already includes it when the text is
  // above.
  const int textTop = request.humanReadableAbove ? 0 : bars.height + gap;
  style.Draw(whole, (whole.width - style.Width(text)) / 2, textTop + style.Baseline(), text);
  result.mask = std::move(whole);
  result.barsBottom = barsTop + bars.height;
  return result;
}

}  // namespace tandrel
