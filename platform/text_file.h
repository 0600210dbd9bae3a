// Whole-file text reading and writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// How the bytes of a file were read.
enum class TextEncoding {
  kUtf8WithMark,     // EF BB BF, strict UTF-8
  kUtf16Le,          // FF FE
  kUtf16Be,          // FE FF
  kUtf8WithoutMark,  // no mark, valid UTF-8 with at least one byte of 0x80 or more
  kAnsi,             // no mark, anything else: the ANSI code page
};

struct DecodedText {
  std::u16string text;
  TextEncoding encoding;
};

// Reads the whole file and decodes it by its byte-order mark: EF BB BF strict UTF-8,
// FF FE UTF-16 LE, FE FF UTF-16 BE. A file without a mark is UTF-8 when its bytes are
// valid UTF-8 and hold at least one byte of 0x80 or more, as editors and XML tools write
// it; anything else is the ANSI code page. The file is opened for reading only; others may
// read it meanwhile but not write it.
// Fails with the path rules' exceptions, EFileNotFoundException, EInOutError
// ("Cannot open file ...") or EEncodingError.
DecodedText ReadTextFile(const std::u16string& path);

// The text of ReadTextFile alone.
std::u16string ReadAllText(const std::u16string& path);

// Creates or empties the file and writes the text as UTF-8 without a byte-order mark; no
// other program may open it meanwhile. Fails with the path rules' exceptions, EInOutError
// ("Cannot create file ...") or EWriteError; a file that could not be written whole is
// removed.
void WriteAllText(const std::u16string& path, const std::u16string& text);

// Decodes file bytes as ReadTextFile does; nothing when a file with the UTF-8 mark is not
// valid UTF-8.
std::optional<DecodedText> DecodeFileBytes(std::string_view bytes);

}  // namespace tandrel
