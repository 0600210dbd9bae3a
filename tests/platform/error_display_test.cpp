/*
 * Checks how an exception turns into display text: which message of a nested chain is used, and
 * when a full stop is added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "platform/exceptions.h"

namespace tandrel {
namespace {

TEST(ErrorDisplayText, AppendsAFullStopOnlyAfterCharactersAboveIt) {
  // The code of the last character decides, not whether it ends a sentence: '?' (U+003F) lies
  // above '.' (U+002E) and gets a stop, while '!' (U+0021) and ')' (U+0029) lie below it and do
  // not.
  const struct {
    std::u16string message;
    std::u16string shown;
  } cases[] = {
      {u"The specified file was not found", u"The specified file was not found."},
      {u"Printerfil generert!", u"Printerfil generert!"},
      {u"Hva n\u00e5?", u"Hva n\u00e5?."},
      {u"Ferdig.", u"Ferdig."},
      {u"Liste,", u"Liste,"},
      {u"tall 7", u"tall 7."},
      {u"kolon:", u"kolon:."},
      {u"slutt ", u"slutt "},
      {u"(parentes)", u"(parentes)"},
      {u"\u00f8", u"\u00f8."},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorDisplayText(EInOutError(c.message)), c.shown);
  }
}

TEST(ErrorDisplayText, ShowsTheInnermostMessageOrTheWholeChain) {
  auto innermost = std::make_shared<EInOutError>(u"Disk full");
  auto middle = std::make_shared<Exception>(u"Saving failed", innermost);
  EXPECT_EQ(ErrorDisplayText(Exception(u"Outer", middle)), u"Disk full.");

  // An empty innermost message gives the whole chain instead, joined by CR LF; that text ends in a
  // line feed, below '.', so no stop follows.
  auto emptyInner = std::make_shared<Exception>(u"");
  EXPECT_EQ(ErrorDisplayText(Exception(u"Outer", emptyInner)), u"Outer\r\n");
}

TEST(ErrorDisplayText, ShowsStandardFailuresByTheirText) {
  EXPECT_EQ(ErrorDisplayText(std::bad_alloc()), u"Out of memory.");
  EXPECT_EQ(ErrorDisplayText(std::runtime_error("vector too long")), u"vector too long.");
}

}  // namespace
}  // namespace tandrel
