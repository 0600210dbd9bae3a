/*
 * Formats a date without consulting any locale.
 */
#include <string>

#include "platform/short_date.h"

namespace tandrel {

std::u16string FallbackShortDate(const CalendarDate& date) {
  // Adding 100 keeps the leading zero: 2005 gives 105, cut to "05".
  const auto text = std::to_string(date.month) + "/" + std::to_string(date.day) + "/" +
                    std::to_string(100 + date.year % 100).substr(1);
  return std::u16string(text.begin(), text.end());
}

}  // namespace tandrel
