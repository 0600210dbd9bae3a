/*
 * Maps a text encoding to its display name; kAnsi leaves the switch for the last return, which
 * also answers values without a case.
 */
#include "generation/encoding_name.h"

namespace tandrel {

std::u16string EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8WithMark:
      return u"UTF-8 med merke";
    case TextEncoding::kUtf16Le:
      return u"UTF-16 LE";
    case TextEncoding::kUtf16Be:
      return u"UTF-16 BE";
    case TextEncoding::kUtf8WithoutMark:
      return u"UTF-8 uten merke";
    case TextEncoding::kAnsi:
      break;
  }
  return u"ANSI";
}

}  // namespace tandrel
