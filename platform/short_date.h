// Today's date as text in the user's short date format.
#pragma once

#include <optional>
#include <string>

namespace tandrel {

struct CalendarDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Today's date by the local clock.
CalendarDate Date();

// The date in the user's short date format, read anew at every call so that a change of
// the regional settings applies at once. Where the user's settings give no format: month
// and day without leading zeros and the year in two digits, separated by "/".
std::u16string DateToStr(const CalendarDate& date);

// Month and day without leading zeros, the year in two digits, separated by "/".
std::u16string FallbackShortDate(const CalendarDate& date);

#ifndef _WIN32
// CLDR's short date of the locale (a name such as "nb_NO.UTF-8") as ICU's date format writes
// it; empty when ICU has none.
std::u16string IcuShortDate(const std::string& localeName, const CalendarDate& date);

// The same formed from ICU's pattern for it, without building ICU's date format (whose names
// of months and days and number formats cost far more to load), where that pattern is
// numbers alone in the Gregorian calendar and Latin digits, as in most locales; nothing
// elsewhere.
std::optional<std::u16string> NumericShortDate(const std::string& localeName,
                                               const CalendarDate& date);
#endif

}  // namespace tandrel
