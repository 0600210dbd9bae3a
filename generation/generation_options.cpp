#include "generation/generation_options.h"

#include "generation/date_picture.h"
#include "generation/printer_queue_sink.h"
#include "platform/exceptions.h"
#include "platform/short_date.h"

namespace tandrel {

GenerationOptions ReadGenerationOptions(const SettingsSource& settings) {
  GenerationOptions options;
  const std::u16string strict = settings.ReadString(u"Program", u"Streng", u"");
  if (strict == u"1") {
    options.strict = true;
  } else if (!strict.empty() && strict != u"0") {
    throw EConvertError(u"Streng \u00ab" + strict +
                        u"\u00bb i [Program] er ugyldig (bruk 1 for streng kontroll eller 0)");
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
