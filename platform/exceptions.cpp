/*
 * Carries each failure's message in UTF-16 and UTF-8, and turns a caught exception into display
 * text by testing its run-time type and reducing a wrapped chain to one message.
 */
#include "platform/exceptions.h"

#include <new>
#include <utility>

#include "platform/unicode.h"

namespace tandrel {

// message_ is declared before utf8_, so the conversion reads the finished member, not the
// moved-from parameter.
Exception::Exception(std::u16string message, std::shared_ptr<const Exception> inner)
    : message_(std::move(message)), inner_(std::move(inner)), utf8_(Utf16ToUtf8(message_)) {}

namespace {

std::u16string ChainText(const Exception& failure) {
  const Exception* innermost = &failure;
  while (innermost->InnerException() != nullptr) {
    innermost = innermost->InnerException();
  }
  // A lone exception gives its own message, even an empty one; a chain is joined only when its
  // last link is empty.
  if (innermost == &failure || !innermost->Message().empty()) {
    return innermost->Message();
  }
  std::u16string joined;
  for (const Exception* e = &failure; e != nullptr; e = e->InnerException()) {
    if (e != &failure) {
      joined += u"\r\n";
    }
    joined += e->Message();
  }
  return joined;
}

}  // namespace

std::u16string ErrorDisplayText(const std::exception& failure) {
  std::u16string text;
  if (const auto* own = dynamic_cast<const Exception*>(&failure)) {
    text = ChainText(*own);
  } else if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    text = u"Out of memory";
  } else {
    text = Utf8ToUtf16(failure.what());
  }
  if (!text.empty() && text.back() > u'.') {
    text += u'.';
  }
  return text;
}

}  // namespace tandrel
