#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

bool DecodeFileBytes(const std::string& bytes, std::u16string& text, TextEncoding& encoding) {
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) {
    auto decoded = DecodeUtf8Strict(view.substr(3));
    if (!decoded) {
      return false;
    }
    text = std::move(*decoded);
    encoding = TextEncoding::Utf8WithMark;
  } else if (view.starts_with("\xFF\xFE")) {
    text = DecodeUtf16(view.substr(2), false);
    encoding = TextEncoding::Utf16LE;
  } else if (view.starts_with("\xFE\xFF")) {
    text = DecodeUtf16(view.substr(2), true);
    encoding = TextEncoding::Utf16BE;
  } else {
    text = DecodeAnsi(view);
    encoding = TextEncoding::Ansi;
  }
  return true;
}

bool DecodeFileBytes(const std::string& bytes, std::u16string& text) {
  TextEncoding encoding{};
  return DecodeFileBytes(bytes, text, encoding);
}

std::u16string ReadAllText(const std::u16string& path) {
  return ReadAllTextWithEncoding(path).text;
}

std::u16string FileErrorMessage(const char16_t* action, const std::u16string& path,
                                unsigned long code) {
  return std::u16string(action) + u" file \"" + ExpandFileName(path) + u"\". " +
         SysErrorMessage(code);
}

FileText DecodeFileText(const std::string& bytes) {
  FileText decoded;
  if (!DecodeFileBytes(bytes, decoded.text, decoded.encoding)) {
    throw EEncodingError(
        u"No mapping for the Unicode character exists in the target multi-byte code page");
  }
  return decoded;
}

}  // namespace tandrel
