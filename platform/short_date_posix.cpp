/*
 * Formats dates by the C library's locale data. DateToStr takes the locale's name from the
 * environment, loads its time category into a handle of its own and passes the D_FMT pattern to
 * strftime_l, so the process's global locale is left unchanged. Wherever a step yields nothing
 * usable, FallbackShortDate supplies the text.
 */
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "platform/short_date.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

struct LocaleDeleter {
  void operator()(locale_t loc) const { freelocale(loc); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// The locale the user chose for dates: LC_ALL, else LC_TIME, else LANG.
std::string UserTimeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

bool IsNeutralLocale(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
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
  const LocaleHandle locale(newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0)));
  if (!locale) {
    return FallbackShortDate(date);
  }
  const char* format = nl_langinfo_l(D_FMT, locale.get());
  if (format == nullptr || *format == '\0') {
    return FallbackShortDate(date);
  }
  // The tm fields count years from 1900 and months from 0: December 2026 is 126 and 11.
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  char buffer[128];
  const std::size_t length = strftime_l(buffer, sizeof buffer, format, &tm, locale.get());
  // Zero also means that the text did not fit, and the buffer's contents are then unspecified.
  if (length == 0) {
    return FallbackShortDate(date);
  }
  return Utf8ToUtf16(std::string_view(buffer, length));
}

}  // namespace tandrel
