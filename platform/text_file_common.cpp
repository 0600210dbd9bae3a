#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/file_replacement.h"
#include "platform/system_error.h"
#include "platform/text_file.h"
#include "platform/text_file_internal.h"
#include "platform/unicode.h"

namespace tandrel {

std::optional<TextEncoding> FileEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    if (!IsUtf8Strict(bytes.substr(3))) {
      return std::nullopt;
    }
    return TextEncoding::kUtf8WithMark;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return TextEncoding::kUtf16Le;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return TextEncoding::kUtf16Be;
  }
  // Text in an ANSI code page with letters beyond ASCII is practically never valid UTF-8,
  // while editors and XML tools write UTF-8 without a mark: valid UTF-8 is taken as such.
  // Plain ASCII reads alike either way and stays ANSI.
  if (!IsAscii(bytes) && IsUtf8Strict(bytes)) {
    return TextEncoding::kUtf8WithoutMark;
  }
  return TextEncoding::kAnsi;
}

std::size_t MarkLength(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8WithMark:
      return 3;
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return 2;
    case TextEncoding::kUtf8WithoutMark:
    case TextEncoding::kAnsi:
      break;
  }
  return 0;
}

void ThrowInvalidUtf8() {
  throw EEncodingError(
      u"No mapping for the Unicode character exists in the target multi-byte code page");
}

std::optional<DecodedText> DecodeFileBytes(std::string_view bytes) {
  const std::optional<TextEncoding> encoding = FileEncoding(bytes);
  if (!encoding) {
    return std::nullopt;
  }
  const std::string_view text = bytes.substr(MarkLength(*encoding));
  switch (*encoding) {
    case TextEncoding::kUtf8WithMark:
    case TextEncoding::kUtf8WithoutMark:
      return DecodedText{DecodeUtf8Strict(text).value_or(u""), *encoding};
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return DecodedText{DecodeUtf16(text, *encoding == TextEncoding::kUtf16Be), *encoding};
    case TextEncoding::kAnsi:
      break;
  }
  return DecodedText{DecodeAnsi(text), TextEncoding::kAnsi};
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
    ThrowInvalidUtf8();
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
