#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

bool DecodeFileBytes(const std::string& bytes, std::u16string& text) {
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) {
    auto decoded = DecodeUtf8Strict(view.substr(3));
    if (!decoded) {
      return false;
    }
    text = std::move(*decoded);
  } else if (view.starts_with("\xFF\xFE")) {
    text = DecodeUtf16(view.substr(2), false);
  } else if (view.starts_with("\xFE\xFF")) {
    text = DecodeUtf16(view.substr(2), true);
  } else {
    text = DecodeAnsi(view);
  }
  return true;
}

std::u16string FileErrorMessage(const char16_t* action, const std::u16string& path,
                                unsigned long code) {
  return std::u16string(action) + u" file \"" + ExpandFileName(path) + u"\". " +
         SysErrorMessage(code);
}

void ThrowFileTooLarge(const std::u16string& path) {
  throw EInOutError(u"Cannot read file \"" + ExpandFileName(path) +
                    u"\". The file is larger than 1 GiB");
}

std::u16string DecodeFileOrThrow(const std::string& bytes) {
  std::u16string text;
  if (!DecodeFileBytes(bytes, text)) {
    throw EEncodingError(
        u"No mapping for the Unicode character exists in the target multi-byte code page");
  }
  return text;
}

}  // namespace tandrel
