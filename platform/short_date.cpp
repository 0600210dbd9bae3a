#include "platform/short_date.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/ucal.h>
#include <unicode/uenum.h>
#include <unicode/ures.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/unicode.h"
#include "platform/unique_resource.h"
#endif

namespace tandrel {

std::u16string FallbackShortDate(const CalendarDate& date) {
  const auto text = std::to_string(date.month) + "/" + std::to_string(date.day) + "/" +
                    std::to_string(100 + date.year % 100).substr(1);
  return std::u16string(text.begin(), text.end());
}

#ifdef _WIN32

CalendarDate Date() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

std::u16string DateToStr(const CalendarDate& date) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  // The user's short date format, asked for anew each time so that a change of the
  // regional settings applies at once.
  wchar_t buffer[128];
  const int length =
      GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128, nullptr);
  if (length <= 1) {
    return FallbackShortDate(date);
  }
  return std::u16string(reinterpret_cast<const char16_t*>(buffer),
                        static_cast<std::size_t>(length - 1));
}

#else

namespace {

void FreeLocale(locale_t locale) noexcept {
  freelocale(locale);
}
using UniqueLocale = UniqueResource<locale_t, FreeLocale>;

// The locale the user chose for dates: LC_ALL, else LC_TIME, else LANG.
std::string UserTimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

bool IsNeutralLocale(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// A short date in glibc's data that names the month ("16. des. 2026" under nb_NO) is one
// that no Windows short date is; CLDR's short date of the same locale, which the Windows
// regional settings follow, is then taken ("16.12.2026").
bool NamesTheMonth(const char* format) {
  return std::strstr(format, "%b") != nullptr || std::strstr(format, "%B") != nullptr ||
         std::strstr(format, "%h") != nullptr;
}

using UniqueBundle = UniqueResource<UResourceBundle*, ures_close>;
using UniqueEnumeration = UniqueResource<UEnumeration*, uenum_close>;

// The number, its digits left-padded with zeros to at least the count.
std::u16string Padded(int number, int count) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < count) {
    digits.insert(0, static_cast<std::size_t>(count) - digits.size(), '0');
  }
  return std::u16string(digits.begin(), digits.end());
}

// The date by a CLDR date pattern whose fields are numbers alone: d and dd the day, M and MM
// the month, y the year (yy its last two digits), text in quotes and what is no letter as
// it stands. Nothing for any other field.
std::optional<std::u16string> NumericPatternDate(std::u16string_view pattern,
                                                 const CalendarDate& date) {
  std::u16string text;
  bool quoted = false;
  for (std::size_t i = 0; i < pattern.size();) {
    const char16_t c = pattern[i];
    if (c == u'\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        text += u'\'';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (quoted || !letter) {
      text += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < pattern.size() && pattern[end] == c) {
      ++end;
    }
    const int count = static_cast<int>(end - i);
    if (c == u'd' && count <= 2) {
      text += Padded(date.day, count);
    } else if (c == u'M' && count <= 2) {
      text += Padded(date.month, count);
    } else if (c == u'y') {
      text += count == 2 ? Padded(date.year % 100, 2) : Padded(date.year, count);
    } else {
      return std::nullopt;
    }
    i = end;
  }
  return text;
}

// CLDR's short date pattern of the locale, when ICU formats that locale's dates in the
// Gregorian calendar with Latin digits and the pattern is a plain text (no override of the
// digits of a field); empty otherwise. Read from ICU's data directly: building ICU's date
// format loads the locale's names of months, days and eras and its number formats as well.
std::u16string PlainShortDatePattern(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const UniqueEnumeration calendars(
      ucal_getKeywordValuesForLocale("calendar", locale.getName(), true, &status));
  const char* const calendar =
      U_SUCCESS(status) && calendars ? uenum_next(calendars.get(), nullptr, &status) : nullptr;
  if (U_FAILURE(status) || calendar == nullptr || std::strcmp(calendar, "gregorian") != 0) {
    return {};
  }
  const std::unique_ptr<icu::NumberingSystem> digits(
      icu::NumberingSystem::createInstance(locale, status));
  if (U_FAILURE(status) || digits == nullptr || std::strcmp(digits->getName(), "latn") != 0 ||
      digits->isAlgorithmic()) {
    return {};
  }
  // The first locale on the fallback chain that has calendar data at all (the top level of a
  // bundle falls back, what is below it does not); ICU's date format takes the patterns from
  // there too, when that locale has them. When it does not, ICU's date format is asked.
  const UniqueBundle bundle(ures_open(nullptr, locale.getName(), &status));
  const UniqueBundle calendarData(ures_getByKey(bundle.get(), "calendar", nullptr, &status));
  const UniqueBundle gregorian(ures_getByKey(calendarData.get(), "gregorian", nullptr, &status));
  const UniqueBundle patterns(ures_getByKey(gregorian.get(), "DateTimePatterns", nullptr, &status));
  // The date patterns follow the four time patterns: full, long, medium, short.
  constexpr int kShortDate = 4 + 3;
  if (U_FAILURE(status) || ures_getSize(patterns.get()) <= kShortDate) {
    return {};
  }
  const UniqueBundle shortDate(ures_getByIndex(patterns.get(), kShortDate, nullptr, &status));
  if (U_FAILURE(status) || ures_getType(shortDate.get()) != URES_STRING) {
    return {};
  }
  int32_t length = 0;
  const UChar* const pattern = ures_getString(shortDate.get(), &length, &status);
  if (U_FAILURE(status) || pattern == nullptr) {
    return {};
  }
  return std::u16string(pattern, static_cast<std::size_t>(length));
}

}  // namespace

std::u16string IcuShortDate(const std::string& localeName, const CalendarDate& date) {
  const std::string language = localeName.substr(0, localeName.find_first_of(".@"));
  const std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icu::Locale(language.c_str())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::GregorianCalendar calendar(date.year, date.month - 1, date.day, status);
  if (format == nullptr || U_FAILURE(status)) {
    return {};
  }
  const UDate when = calendar.getTime(status);
  if (U_FAILURE(status)) {
    return {};
  }
  icu::UnicodeString text;
  format->format(when, text);
  return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

std::optional<std::u16string> NumericShortDate(const std::string& localeName,
                                               const CalendarDate& date) {
  const std::string language = localeName.substr(0, localeName.find_first_of(".@"));
  const std::u16string pattern = PlainShortDatePattern(icu::Locale(language.c_str()));
  if (pattern.empty()) {
    return std::nullopt;
  }
  return NumericPatternDate(pattern, date);
}

CalendarDate Date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::u16string DateToStr(const CalendarDate& date) {
  const std::string name = UserTimeLocaleName();
  if (IsNeutralLocale(name)) {
    return FallbackShortDate(date);
  }
  const UniqueLocale locale(newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0)));
  if (!locale) {
    return FallbackShortDate(date);
  }
  const char* format = nl_langinfo_l(D_FMT, locale.get());
  if (format == nullptr || *format == '\0') {
    return FallbackShortDate(date);
  }
  if (NamesTheMonth(format)) {
    if (std::optional<std::u16string> numeric = NumericShortDate(name, date)) {
      return *std::move(numeric);
    }
    if (std::u16string cldr = IcuShortDate(name, date); !cldr.empty()) {
      return cldr;
    }
  }
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  char buffer[128];
  const std::size_t length = strftime_l(buffer, sizeof buffer, format, &tm, locale.get());
  if (length == 0) {
    return FallbackShortDate(date);
  }
  return Utf8ToUtf16(std::string_view(buffer, length));
}

#endif

}  // namespace tandrel
