#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

std::optional<DecodedText> DecodeFileBytes(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    auto decoded = DecodeUtf8Strict(bytes.substr(3));
    if (!decoded) {
      return std::nullopt;
    }
    return DecodedText{std::move(*decoded), TextEncoding::kUtf8WithMark};
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return DecodedText{DecodeUtf16(bytes.substr(2), false), TextEncoding::kUtf16Le};
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return DecodedText{DecodeUtf16(bytes.substr(2), true), TextEncoding::kUtf16Be};
  }
  // Text in an ANSI code page with letters beyond ASCII is practically never valid UTF-8,
  // while editors and XML tools write UTF-8 without a mark: valid UTF-8 is taken as such.
  // Plain ASCII reads alike either way and stays ANSI.
  if (!IsAscii(bytes)) {
    if (auto decoded = DecodeUtf8Strict(bytes)) {
      return DecodedText{std::move(*decoded), TextEncoding::kUtf8WithoutMark};
    }
  }
  return DecodedText{DecodeAnsi(bytes), TextEncoding::kAnsi};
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

void ThrowStandardInputTooLarge() {
  throw EInOutError(u"Cannot read standard input. The data is larger than 1 GiB");
}

DecodedText DecodeFileText(const std::string& bytes) {
  std::optional<DecodedText> decoded = DecodeFileBytes(bytes);
  if (!decoded) {
    throw EEncodingError(
        u"No mapping for the Unicode character exists in the target multi-byte code page");
  }
  return *std::move(decoded);
}

void WriteAllUtf8(const std::u16string& path, const std::string& bytes) {
  FileReplacement file(path);
  file.Write(bytes);
  file.Commit();
}

// Converted before any file is touched, so that running out of memory here leaves an
// existing printer file as it was.
void WriteAllText(const std::u16string& path, const std::u16string& text) {
  WriteAllUtf8(path, Utf16ToUtf8(text));
}

DecodedText ReadTextFile(const std::u16string& path) {
  return DecodeFileText(ReadFileBytes(path));
}

std::u16string ReadAllText(const std::u16string& path) {
  return ReadTextFile(path).text;
}

}  // namespace tandrel
