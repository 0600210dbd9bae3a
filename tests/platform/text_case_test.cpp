#include <gtest/gtest.h>

#include "platform/text_case.h"

namespace tandrel {
namespace {

TEST(AnsiUpperCase, MapsEachUnitOneForOne) {
  EXPECT_EQ(AnsiUpperCase(u"kunde \u00e6\u00f8\u00e5 \u0436"), u"KUNDE \u00c6\u00d8\u00c5 \u0416");
  // No letter grows: sharp s stays one character.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00dfe"), u"STRA\u00dfE");
  const std::u16string withSurrogates{u'a', static_cast<char16_t>(0xD801),
                                      static_cast<char16_t>(0xDC28)};
  const std::u16string upper = AnsiUpperCase(withSurrogates);
  EXPECT_EQ(upper,
            (std::u16string{u'A', static_cast<char16_t>(0xD801), static_cast<char16_t>(0xDC28)}));
}

TEST(FindAllIgnoringCase, FindsNonOverlappingOccurrencesFromTheLeft) {
  EXPECT_EQ(FindAllIgnoringCase(u"[Kunde] og [KUNDE] og [kunde]", u"[kUNDE]"),
            (std::vector<std::size_t>{0, 11, 22}));
  EXPECT_EQ(FindAllIgnoringCase(u"aaaa", u"aa"), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(FindAllIgnoringCase(u"[R\u00f8r]", u"[RoR]").empty());
  EXPECT_EQ(FindAllIgnoringCase(u"[R\u00f8r]", u"[R\u00d8R]"), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace tandrel
