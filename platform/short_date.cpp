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

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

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
// regional settings follow, is then taken ("16.12.2026"). Empty when ICU has none.
bool NamesTheMonth(const char* format) {
  return std::strstr(format, "%b") != nullptr || std::strstr(format, "%B") != nullptr ||
         std::strstr(format, "%h") != nullptr;
}

std::u16string CldrShortDate(const std::string& localeName, const CalendarDate& date) {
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

}  // namespace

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
    if (std::u16string cldr = CldrShortDate(name, date); !cldr.empty()) {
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
