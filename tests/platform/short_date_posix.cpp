#include <gtest/gtest.h>
#include <locale.h>

#include <unicode/locid.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/short_date.h"

namespace tandrel {
namespace {

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const char* lcAll) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Copied before unsetenv, which may invalidate the pointer. An unset variable is kept as
      // nullopt, so it is unset again later and not set to an empty text.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    if (lcAll != nullptr) {
      setenv("LC_ALL", lcAll, 1);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  // saved_ holds the values in this order, and the destructor pairs them by index.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

// The 20 cannot be a month, so swapped day and month would show.
constexpr CalendarDate kDate{2022, 1, 20};

TEST(DateToStr, FallsBackToMonthDayAndTwoDigitYearWithoutAUserLocale) {
  for (const char* locale : {static_cast<const char*>(nullptr), "C", "POSIX", "C.UTF-8"}) {
    LocaleEnvironment env(locale);
    EXPECT_EQ(DateToStr(kDate), u"1/20/22") << (locale ? locale : "(none)");
    // The year is padded to "09" while the day stays "5".
    EXPECT_EQ(DateToStr({2009, 11, 5}), u"11/5/09");
  }
}

TEST(DateToStr, FollowsTheUsersLocaleAtEveryCall) {
  const locale_t probe = newlocale(LC_TIME_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (probe == static_cast<locale_t>(0)) {
    GTEST_SKIP() << "the German locale is not installed";
  }
  freelocale(probe);
  {
    LocaleEnvironment env("de_DE.UTF-8");
    EXPECT_EQ(DateToStr(kDate), u"20.01.2022");
  }
  // The process used German just before, so a format remembered from the first call would fail
  // here.
  LocaleEnvironment env("C");
  EXPECT_EQ(DateToStr(kDate), u"1/20/22");
}

// glibc writes the Norwegian short date with the month's name ("20. jan. 2022"); the Windows
// build, and CLDR, write the numbers.
TEST(DateToStr, WritesTheNorwegianShortDateAsWindowsDoes) {
  const struct {
    const char* locale;
    std::u16string january;
    std::u16string december;
  } cases[] = {
      {"nb_NO.UTF-8", u"20.01.2022", u"16.12.2026"},
      {"nb_NO.utf8", u"20.01.2022", u"16.12.2026"},
      {"de_DE.UTF-8", u"20.01.2022", u"16.12.2026"},
  };
  for (const auto& c : cases) {
    const locale_t probe = newlocale(LC_TIME_MASK, c.locale, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) {
      ADD_FAILURE() << c.locale << " is not installed (scripts/setup.sh makes it)";
      continue;
    }
    freelocale(probe);
    LocaleEnvironment env(c.locale);
    EXPECT_EQ(DateToStr(kDate), c.january) << c.locale;
    EXPECT_EQ(DateToStr({2026, 12, 16}), c.december) << c.locale;
  }
}

// The short date formed from ICU's pattern is byte for byte the one ICU's date format writes,
// in every locale ICU has, for days and months of one and two digits and years whose last two
// digits start with a zero; where the pattern holds more than numbers, ICU's date format is
// left to write it.
TEST(NumericShortDate, WritesWhatIcusDateFormatWritesInEveryLocale) {
  const CalendarDate dates[] = {{2027, 1, 3}, {2026, 12, 16}, {2009, 11, 5}, {2000, 10, 9}};
  int32_t count = 0;
  const icu::Locale* const locales = icu::Locale::getAvailableLocales(count);
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = std::string(locales[i].getName()) + ".UTF-8";
    for (const CalendarDate& date : dates) {
      if (const std::optional<std::u16string> numeric = NumericShortDate(name, date)) {
        EXPECT_TRUE(*numeric == IcuShortDate(name, date))
            << name << " " << date.year << "-" << date.month << "-" << date.day;
      }
    }
  }
}

// The locales whose short date is numbers alone are formed without ICU's date format; those
// with another calendar, other digits or a month's name are left to it.
TEST(NumericShortDate, FormsNumericShortDatesAndLeavesTheRestToIcu) {
  const struct {
    const char* locale;
    std::optional<std::u16string> date;  // of 2026-12-06
  } cases[] = {
      {"nb_NO.UTF-8", u"06.12.2026"}, {"de_DE.UTF-8", u"06.12.26"},  {"en_US.UTF-8", u"12/6/26"},
      {"sv_SE.UTF-8", u"2026-12-06"}, {"th_TH.UTF-8", std::nullopt},  // the Buddhist calendar
      {"ar_EG.UTF-8", std::nullopt},                                  // Arabic-Indic digits
      {"ar_SA.UTF-8", std::nullopt},                                  // the Islamic calendar
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(NumericShortDate(c.locale, {2026, 12, 6}), c.date);
  }
}

TEST(DateToStr, UsesTheFallbackForALocaleThatIsNotInstalled) {
  LocaleEnvironment env("xx_NOWHERE.UTF-8");
  EXPECT_EQ(DateToStr(kDate), u"1/20/22");
}

}  // namespace
}  // namespace tandrel
