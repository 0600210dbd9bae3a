// Today's date as text in the user's short date format.
#pragma once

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

}  // namespace tandrel
