/*
 * Checks that system error texts come without their closing punctuation and line ends, so that
 * callers can put them at the end of their own messages.
 */
#include <gtest/gtest.h>

#include "platform/system_error.h"

namespace tandrel {
namespace {

TEST(SysErrorMessage, GivesTheSystemsTextWithoutClosingFullStopsOrBlanks) {
#ifdef _WIN32
  const unsigned long notFound = 2;  // ERROR_FILE_NOT_FOUND
#else
  const unsigned long notFound = 2;  // ENOENT
#endif
  const std::u16string text = SysErrorMessage(notFound);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'.');
  EXPECT_NE(text.back(), u'\n');
  EXPECT_NE(text.back(), u' ');
#ifndef _WIN32
  EXPECT_EQ(text, u"No such file or directory");
#endif
  // The line end, the blank and the full stop all go, in whatever mix they close the text; the
  // blanks between words stay.
  EXPECT_EQ(TrimSystemMessage(u"Access is denied. \r\n"), u"Access is denied");
}

}  // namespace
}  // namespace tandrel
