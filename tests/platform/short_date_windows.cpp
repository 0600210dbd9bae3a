#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/short_date.h"

namespace tandrel {
namespace {

// Changes the user's short date format for one test and puts the old one back.
class ShortDateFormat {
 public:
  explicit ShortDateFormat(const wchar_t* format) {
    wchar_t old[80] = {};
    hadOld_ = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, old, 80) > 0;
    old_ = old;
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, format);
  }
  ~ShortDateFormat() {
    if (hadOld_) {
      SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, old_.c_str());
    }
  }

 private:
  bool hadOld_ = false;
  std::wstring old_;
};

TEST(DateToStr, FollowsTheUsersShortDateFormatAtEveryCall) {
  {
    ShortDateFormat format(L"dd.MM.yyyy");
    EXPECT_EQ(DateToStr({2022, 1, 20}), u"20.01.2022");
  }
  ShortDateFormat format(L"M/d/yy");
  EXPECT_EQ(DateToStr({2022, 1, 20}), u"1/20/22");
}

}  // namespace
}  // namespace tandrel
