// The date picture of the setting "DatoFormat": a date formatted by a picture in the Windows
// short-date notation, with Norwegian day and month names, the same on every platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/short_date.h"

namespace tandrel {

// The date formatted by the picture: d and dd the day, ddd and dddd the day's name, M and
// MM the month, MMM and MMMM the month's name, y the year in one or two digits, yy in two,
// yyyy in four; text in single quotes as it stands ('' gives one quote); every other
// character that is not a letter as it stands. Names are Norwegian.
// Fails with EConvertError, its message telling what is wrong, for a picture with a letter
// outside these fields, a field of an unknown length, a quote that is never closed, or no
// field of the date at all.
std::u16string FormatDatePicture(const CalendarDate& date, std::u16string_view picture);

}  // namespace tandrel
