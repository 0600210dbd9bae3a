/*
 * Formats a date by walking the picture once from left to right. Quoted text and characters other
 * than ASCII letters are copied, while a run of one letter is a field whose length picks its form.
 * A fault in the picture throws EConvertError, so no partly formatted text is returned.
 */
#include "generation/date_picture.h"

#include <array>
#include <string>

#include "platform/exceptions.h"

namespace tandrel {

namespace {

constexpr std::array<const char16_t*, 12> kMonths = {
    u"januar", u"februar", u"mars",      u"april",   u"mai",      u"juni",
    u"juli",   u"august",  u"september", u"oktober", u"november", u"desember"};
constexpr std::array<const char16_t*, 12> kShortMonths = {
    u"jan", u"feb", u"mar", u"apr", u"mai", u"jun", u"jul", u"aug", u"sep", u"okt", u"nov", u"des"};
// Sunday first.
constexpr std::array<const char16_t*, 7> kDays = {
    u"s\u00f8ndag", u"mandag", u"tirsdag", u"onsdag", u"torsdag", u"fredag", u"l\u00f8rdag"};
constexpr std::array<const char16_t*, 7> kShortDays = {u"s\u00f8n", u"man", u"tir",     u"ons",
                                                       u"tor",      u"fre", u"l\u00f8r"};

// 0 for Sunday, in the Gregorian calendar.
int DayOfWeek(const CalendarDate& date) {
  static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as part of the year before, which puts the leap day at the end of
  // the counted year. Day 17 of month 5 in 2024 gives 2024 + 506 - 20 + 5 + 0 + 17 = 2532, and
  // 2532 % 7 is 5, a Friday.
  const int year = date.month < 3 ? date.year - 1 : date.year;
  return (year + year / 4 - year / 100 + year / 400 + offsets[date.month - 1] + date.day) % 7;
}

// The width is a minimum: 7 in width 2 gives "07", while 17 in width 1 stays "17".
std::u16string Digits(int value, std::size_t width) {
  const std::string digits = std::to_string(value);
  std::u16string text(digits.size() < width ? width - digits.size() : 0, u'0');
  text.append(digits.begin(), digits.end());
  return text;
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

std::u16string FormatDatePicture(const CalendarDate& date, std::u16string_view picture) {
  std::u16string text;
  bool anyField = false;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // Quoted text up to the next single quote; two quotes in a row give one.
      ++i;
      for (;;) {
        if (i >= picture.size()) {
          throw EConvertError(u"et \u00ab'\u00bb er ikke lukket");
        }
        // Inside quotes a doubled quote is text and a single one closes: 'a''b' gives a'b.
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            text += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += picture[i++];
      }
      continue;
    }
    if (!IsAsciiLetter(c)) {
      text += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) {
      ++run;
    }
    const std::u16string field(picture.substr(i, run));
    i += run;
    if (c != u'd' && c != u'M' && c != u'y') {
      throw EConvertError(u"\u00ab" + field +
                          u"\u00bb h\u00f8rer ikke til et datoformat (bruk d, M og y, "
                          u"som i dd.MM.yyyy)");
    }
    // Must come before the formatting below, which takes any length above 3 for the long form.
    if (run > 4 || (c == u'y' && run == 3)) {
      throw EConvertError(u"\u00ab" + field +
                          u"\u00bb har feil lengde (d og M tar 1 til 4 tegn, y tar 1, 2 "
                          u"eller 4)");
    }
    // Set for real fields alone, so a picture of nothing but quoted text or punctuation is refused
    // at the end.
    anyField = true;
    if (c == u'd') {
      text += run <= 2   ? Digits(date.day, run)
              : run == 3 ? kShortDays[static_cast<std::size_t>(DayOfWeek(date))]
                         : kDays[static_cast<std::size_t>(DayOfWeek(date))];
    } else if (c == u'M') {
      // The month must be 1 to 12, as it indexes the name tables unchecked.
      const auto month = static_cast<std::size_t>(date.month - 1);
      text += run <= 2 ? Digits(date.month, run) : run == 3 ? kShortMonths[month] : kMonths[month];
    } else {
      // For 2009, y gives "9", yy gives "09" and yyyy gives "2009".
      text += run == 4 ? Digits(date.year, 4) : Digits(date.year % 100, run);
    }
  }
  if (!anyField) {
    throw EConvertError(u"det har verken dag, m\u00e5ned eller \u00e5r");
  }
  return text;
}

}  // namespace tandrel
