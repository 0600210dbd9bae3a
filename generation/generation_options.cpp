/*
 * Turns the text settings of section "Program" into checked option values and supplies today's
 * date. ReadGenerationOptions takes the settings in a fixed order and the first bad value throws
 * EConvertError, so of several faults only the earliest in that order is reported. An empty
 * setting leaves the default in place. Copies of a TodaysDate share one text behind a once flag,
 * set either by the constructor that is given a text or by the first call of Text().
 */
#include "generation/generation_options.h"

#include <string_view>

#include "generation/date_picture.h"
#include "platform/exceptions.h"
#include "platform/short_date.h"

namespace tandrel {

namespace {

// Folds only A to Z, so the result does not depend on the locale; any other character must match
// exactly.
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

// A switch of section "Program": 1 on, 0 off, absent or empty the default; any other value
// fails with a message that says what 1 turns on.
bool ReadSwitch(const SettingsSource& settings, const char16_t* key, bool byDefault,
                const char16_t* whatOneMeans) {
  const std::u16string value = settings.ReadString(u"Program", key, u"");
  if (value.empty()) {
    return byDefault;
  }
  // The value is compared untrimmed and whole, so "01" fails just as "ja" does.
  if (value != u"0" && value != u"1") {
    throw EConvertError(std::u16string(key) + u" \u00ab" + value +
                        u"\u00bb i [Program] er ugyldig (bruk 1 for " + whatOneMeans +
                        u" eller 0)");
  }
  return value == u"1";
}

}  // namespace

// Uses up the once flag on the given text, so Text() returns it, even when empty, and does not
// form the date.
TodaysDate::TodaysDate(std::u16string text) : TodaysDate() {
  std::call_once(formed_->once, [&] { formed_->text = std::move(text); });
}

TodaysDate TodaysDate::InShortDateFormat() {
  return TodaysDate();
}

const std::u16string& TodaysDate::Text() const {
  // If forming the date throws, the flag stays unset and the next call tries again.
  std::call_once(formed_->once, [this] { formed_->text = DateToStr(Date()); });
  return formed_->text;
}

std::optional<std::chrono::seconds> ParsePrintTimeout(std::u16string_view text) {
  // Five digits hold 86400 and keep the sum at 99999 or less, so it cannot overflow. Leading zeros
  // count towards the length: "00030" gives 30, "000030" gives nothing.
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
  options.askStatus =
      ReadSwitch(settings, u"SkriverStatus", true, u"\u00e5 sp\u00f8rre skriveren om status");
  return options;
}

GenerationOptions ReadGenerationOptions(const SettingsSource& settings) {
  GenerationOptions options;
  options.strict = ReadSwitch(settings, u"Streng", false, u"streng kontroll");
  const std::u16string encoding = settings.ReadString(u"Program", u"Tegnsett", u"");
  if (EqualsIgnoringAsciiCase(encoding, u"Mal")) {
    options.encoding = OutputEncoding::kTemplate;
  } else if (!encoding.empty() && !EqualsIgnoringAsciiCase(encoding, u"UTF-8")) {
    throw EConvertError(u"Tegnsett \u00ab" + encoding +
                        u"\u00bb i [Program] er ugyldig (bruk Mal for malens eget tegnsett "
                        u"eller UTF-8)");
  }
  options.decodeXml = ReadSwitch(settings, u"TolkXml", false, u"\u00e5 tolke verdiene som XML");
  options.printing = ReadPrinterOptions(settings);
  const std::u16string picture = settings.ReadString(u"Program", u"DatoFormat", u"");
  // Without a picture the default stays, formed on first use. With one the date is formed here, so
  // a bad picture fails even if no placeholder asks for the date.
  if (picture.empty()) {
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
