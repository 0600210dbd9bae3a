/*
 * Checks DateToStr against the locale that the environment names, for fixed dates. Tests that need
 * a locale build a LocaleEnvironment, which clears the locale variables, sets LC_ALL when given a
 * name, and puts the old values back at the end of its scope. No test calls setlocale, so a new
 * result has to come from the variables as they stand at the call. Locales that a system may lack
 * are first probed with newlocale.
 */
#include <gtest/gtest.h>
#include <locale.h>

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

TEST(DateToStr, UsesTheFallbackForALocaleThatIsNotInstalled) {
  LocaleEnvironment env("xx_NOWHERE.UTF-8");
  EXPECT_EQ(DateToStr(kDate), u"1/20/22");
}

}  // namespace
}  // namespace tandrel
