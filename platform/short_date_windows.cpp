#include <windows.h>

#include "platform/short_date.h"

namespace tandrel {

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

}  // namespace tandrel
