// Whole-file text reading and writing.
#pragma once

#include <string>

namespace tandrel {

// Reads the whole file and decodes it by its byte-order mark: EF BB BF strict UTF-8,
// FF FE UTF-16 LE, FE FF UTF-16 BE, anything else the ANSI code page. The file is opened
// for reading only; others may read it meanwhile but not write it.
// Fails with the path rules' exceptions, EFileNotFoundException, EInOutError
// ("Cannot open file ...") or EEncodingError.
std::u16string ReadAllText(const std::u16string& path);

// How a file's bytes were decoded.
enum class TextEncoding {
  Utf8WithMark,  // EF BB BF
  Utf16LE,       // FF FE
  Utf16BE,       // FE FF
  Ansi,          // no mark: the ANSI code page
};

struct FileText {
  std::u16string text;
  TextEncoding encoding = TextEncoding::Ansi;
};

// ReadAllText, telling also how the file was decoded.
FileText ReadAllTextWithEncoding(const std::u16string& path);

// Decodes file bytes as ReadAllText does (for bytes that come from elsewhere than a file,
// such as standard input). Fails with EEncodingError.
FileText DecodeFileText(const std::string& bytes);

// Creates or empties the file and writes the text as UTF-8 without a byte-order mark; no
// other program may open it meanwhile. Fails with the path rules' exceptions, EInOutError
// ("Cannot create file ...") or EWriteError; a file that could not be written whole is
// removed.
void WriteAllText(const std::u16string& path, const std::u16string& text);

// Decodes file bytes as ReadAllText does; nothing when a UTF-8 file is not valid UTF-8.
bool DecodeFileBytes(const std::string& bytes, std::u16string& text);
bool DecodeFileBytes(const std::string& bytes, std::u16string& text, TextEncoding& encoding);

}  // namespace tandrel
