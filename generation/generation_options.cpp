#include "generation/generation_options.h"

#include <string_view>

#include "generation/date_picture.h"
#include "platform/exceptions.h"
#include "platform/short_date.h"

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

PrinterOptions ReadPrinterOptions(const SettingsSource& settings) {
  PrinterOptions options;
  options.printer = settings.ReadString(u"Program", u"Skriver", u"");
  const std::u16string wait = settings.ReadString(u"Program", u"SkriverVent", u"");
  if (!wait.empty()) {
    const auto seconds = ParsePrintTimeout(wait);
    if (!seconds) {
      throw EConvertError(u"SkriverVent \u00ab" + wait +
                          u"\u00bb i [Program] er ugyldig (bruk et antall sekunder fra 1 til "
                          u"86400)");
    }
    options.timeout = *seconds;
  }
  return options;
}

}  // namespace

std::optional<std::chrono::seconds> ParsePrintTimeout(std::u16string_view text) {
  if (text.empty() || text.size() > 5) {
    return std::nullopt;
  }
  long seconds = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    seconds = seconds * 10 + (c - u'0');
  }
  if (seconds < 1 || seconds > 86400) {
    return std::nullopt;
  }
  return std::chrono::seconds(seconds);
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
  options.printing = ReadPrinterOptions(settings);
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
