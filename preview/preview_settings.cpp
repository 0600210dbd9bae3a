/*
 * Reads the label size and the density from text. The two parsers answer unusable text with
 * nullopt, and PreviewOptionsFromSettings turns that into an error that quotes the value. An empty
 * setting leaves the default in PreviewOptions untouched.
 */
#include "preview/preview_settings.h"

#include <string>

#include "platform/exceptions.h"
#include "platform/unicode.h"

namespace tandrel {

std::optional<LabelSize> ParseLabelSize(std::u16string_view text) {
  const std::size_t by = text.find_first_of(u"xX");
  if (by == std::u16string_view::npos) {
    return std::nullopt;
  }
  // While scale is 0 no separator has been seen and digits build the whole part; after it each
  // digit counts a tenth of the one before. "101.6" gives 101 + 6 * 0.1. A second separator finds
  // scale set and is refused.
  const auto millimetres = [](std::u16string_view part) -> std::optional<double> {
    double whole = 0;
    double scale = 0;
    std::size_t digits = 0;
    for (const char16_t c : part) {
      if (c >= u'0' && c <= u'9') {
        ++digits;
        if (scale == 0) {
          whole = whole * 10 + (c - u'0');
        } else {
          whole += (c - u'0') * scale;
          scale /= 10;
        }
      } else if ((c == u'.' || c == u',') && scale == 0) {
        scale = 0.1;
      } else {
        return std::nullopt;
      }
    }
    // From a millimetre to a metre.
    if (digits == 0 || digits > 7 || whole < 1 || whole > 1000) {
      return std::nullopt;
    }
    return whole;
  };
  const auto width = millimetres(text.substr(0, by));
  // A second x ends up in this part and makes it fail, so "10x20x30" is no size.
  const auto length = millimetres(text.substr(by + 1));
  if (!width || !length) {
    return std::nullopt;
  }
  return LabelSize{*width, *length};
}

std::optional<int> ParseDotsPerMm(std::u16string_view text) {
  // The text is compared whole, so a density with a unit after it is refused.
  for (const int density : {6, 8, 12, 24}) {
    if (text == DecimalText(static_cast<std::size_t>(density))) {
      return density;
    }
  }
  return std::nullopt;
}

PreviewOptions PreviewOptionsFromSettings(std::u16string_view size, std::u16string_view density) {
  PreviewOptions preview;
  if (!size.empty()) {
    const auto parsed = ParseLabelSize(size);
    if (!parsed) {
      throw EConvertError(u"Etikett \u00ab" + std::u16string(size) +
                          u"\u00bb i [Program] er ugyldig (bruk bredde x lengde i millimeter, "
                          u"for eksempel 101.6x152.4)");
    }
    preview.size = *parsed;
  }
  if (!density.empty()) {
    const auto parsed = ParseDotsPerMm(density);
    if (!parsed) {
      throw EConvertError(u"Punkttetthet \u00ab" + std::u16string(density) +
                          u"\u00bb i [Program] er ugyldig (bruk 6, 8, 12 eller 24 punkter per "
                          u"millimeter)");
    }
    preview.dotsPerMm = *parsed;
  }
  return preview;
}

}  // namespace tandrel
