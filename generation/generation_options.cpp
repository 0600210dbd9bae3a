#include "generation/generation_options.h"

#include <string_view>

#include "generation/date_picture.h"
#include "generation/printer_queue_sink.h"
#include "platform/exceptions.h"
#include "platform/short_date.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) {
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<LabelSize> ParseLabelSize(std::u16string_view text) {
  const std::size_t by = text.find_first_of(u"xX");
  if (by == std::u16string_view::npos) {
    return std::nullopt;
  }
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
  const auto length = millimetres(text.substr(by + 1));
  if (!width || !length) {
    return std::nullopt;
  }
  return LabelSize{*width, *length};
}

std::optional<int> ParseDotsPerMm(std::u16string_view text) {
  for (const int density : {6, 8, 12, 24}) {
    if (text == DecimalText(static_cast<std::size_t>(density))) {
      return density;
    }
  }
  return std::nullopt;
}

PreviewOptions ReadPreviewOptions(const SettingsSource& settings) {
  PreviewOptions preview;
  const std::u16string size = settings.ReadString(u"Program", u"Etikett", u"");
  if (!size.empty()) {
    const auto parsed = ParseLabelSize(size);
    if (!parsed) {
      throw EConvertError(u"Etikett \u00ab" + size +
                          u"\u00bb i [Program] er ugyldig (bruk bredde x lengde i millimeter, "
                          u"for eksempel 101.6x152.4)");
    }
    preview.size = *parsed;
  }
  const std::u16string density = settings.ReadString(u"Program", u"Punkttetthet", u"");
  if (!density.empty()) {
    const auto parsed = ParseDotsPerMm(density);
    if (!parsed) {
      throw EConvertError(u"Punkttetthet \u00ab" + density +
                          u"\u00bb i [Program] er ugyldig (bruk 6, 8, 12 eller 24 punkter per "
                          u"millimeter)");
    }
    preview.dotsPerMm = *parsed;
  }
  return preview;
}

GenerationOptions ReadGenerationOptions(const SettingsSource& settings) {
  GenerationOptions options;
  const std::u16string strict = settings.ReadString(u"Program", u"Streng", u"");
  if (strict == u"1") {
    options.strict = true;
  } else if (!strict.empty() && strict != u"0") {
    throw EConvertError(u"Streng \u00ab" + strict +
                        u"\u00bb i [Program] er ugyldig (bruk 1 for streng kontroll eller 0)");
  }
  const std::u16string encoding = settings.ReadString(u"Program", u"Tegnsett", u"");
  if (EqualsIgnoringAsciiCase(encoding, u"Mal")) {
    options.encoding = OutputEncoding::kTemplate;
  } else if (!encoding.empty() && !EqualsIgnoringAsciiCase(encoding, u"UTF-8")) {
    throw EConvertError(u"Tegnsett \u00ab" + encoding +
                        u"\u00bb i [Program] er ugyldig (bruk Mal for malens eget tegnsett "
                        u"eller UTF-8)");
  }
  const std::u16string decodeXml = settings.ReadString(u"Program", u"TolkXml", u"");
  if (decodeXml == u"1") {
    options.decodeXml = true;
  } else if (!decodeXml.empty() && decodeXml != u"0") {
    throw EConvertError(u"TolkXml \u00ab" + decodeXml +
                        u"\u00bb i [Program] er ugyldig (bruk 1 for \u00e5 tolke verdiene som XML "
                        u"eller 0)");
  }
  options.printer = settings.ReadString(u"Program", u"Skriver", u"");
  const std::u16string wait = settings.ReadString(u"Program", u"SkriverVent", u"");
  if (!wait.empty()) {
    const auto seconds = ParsePrintTimeout(wait);
    if (!seconds) {
      throw EConvertError(u"SkriverVent \u00ab" + wait +
                          u"\u00bb i [Program] er ugyldig (bruk et antall sekunder fra 1 til "
                          u"86400)");
    }
    options.printTimeout = *seconds;
  }
  options.preview = ReadPreviewOptions(settings);
  const std::u16string picture = settings.ReadString(u"Program", u"DatoFormat", u"");
  if (picture.empty()) {
    options.todaysDate = DateToStr(Date());
    return options;
  }
  try {
    options.todaysDate = FormatDatePicture(Date(), picture);
  } catch (const EConvertError& problem) {
    throw EConvertError(u"DatoFormat \u00ab" + picture + u"\u00bb i [Program] er ugyldig: " +
                        problem.Message());
  }
  return options;
}

}  // namespace tandrel
