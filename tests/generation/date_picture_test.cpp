/*
 * Checks how a date is written by a picture of d, M and y, with Norwegian day and month names, and
 * which pictures are refused. Accepted pictures are compared by their text, refused ones by the
 * full message of the EConvertError.
 */
#include <gtest/gtest.h>

#include <string>

#include "generation/date_picture.h"
#include "platform/exceptions.h"

namespace tandrel {
namespace {

// One or two letters give a number, three or four of d or M a name. A single y drops the leading
// zero of the two-digit year, so 2009 gives "9". Inside quotes a doubled quote stands for one.
TEST(FormatDatePicture, FormatsTheWindowsShortDateNotation) {
  const struct {
    CalendarDate date;
    std::u16string picture;
    std::u16string text;
  } cases[] = {
      {{2022, 1, 20}, u"dd.MM.yyyy", u"20.01.2022"},
      {{2022, 1, 5}, u"d/M/yy", u"5/1/22"},
      {{2009, 12, 31}, u"yyyy-MM-dd", u"2009-12-31"},
      {{2009, 3, 7}, u"y", u"9"},
      {{2022, 1, 20}, u"dddd d. MMMM yyyy", u"torsdag 20. januar 2022"},
      {{2024, 2, 29}, u"ddd d. MMM", u"tor 29. feb"},
      {{2026, 12, 13}, u"dddd", u"s\u00f8ndag"},
      {{2000, 3, 4}, u"dddd", u"l\u00f8rdag"},
      {{2022, 1, 20}, u"'Dato:' dd.MM", u"Dato: 20.01"},
      {{2022, 1, 20}, u"'d''M' d", u"d'M 20"},
      {{2022, 1, 20}, u"dd\u00b7MM\u00b7yyyy", u"20\u00b701\u00b72022"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatePicture(c.date, c.picture), c.text) << testing::PrintToString(c.picture);
  }
}

// Letter case counts: "mm" is refused where "MM" is a month. "--" holds no wrong letter but no
// date part either.
TEST(FormatDatePicture, RefusesWhatIsNoDatePictureWithTheReason) {
  const struct {
    std::u16string picture;
    std::u16string message;
  } cases[] = {
      {u"dd.mm.yyyy",
       u"\u00abmm\u00bb h\u00f8rer ikke til et datoformat (bruk d, M og y, som i dd.MM.yyyy)"},
      {u"DD.MM.YYYY",
       u"\u00abDD\u00bb h\u00f8rer ikke til et datoformat (bruk d, M og y, som i dd.MM.yyyy)"},
      {u"dd.MM.yyy",
       u"\u00abyyy\u00bb har feil lengde (d og M tar 1 til 4 tegn, y tar 1, 2 eller 4)"},
      {u"ddddd",
       u"\u00abddddd\u00bb har feil lengde (d og M tar 1 til 4 tegn, y tar 1, 2 eller 4)"},
      {u"'dato dd", u"et \u00ab'\u00bb er ikke lukket"},
      {u"--", u"det har verken dag, m\u00e5ned eller \u00e5r"},
  };
  for (const auto& c : cases) {
    try {
      FormatDatePicture({2022, 1, 20}, c.picture);
      // Reached only when nothing was thrown; the failure is not fatal, so the remaining pictures
      // are still tried.
      ADD_FAILURE() << testing::PrintToString(c.picture) << " accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message) << testing::PrintToString(c.picture);
    }
  }
}

}  // namespace
}  // namespace tandrel
