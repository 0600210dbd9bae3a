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

// Creates or empties the file and writes the text as UTF-8 without a byte-order mark; no
// other program may open it meanwhile. Fails with the path rules' exceptions, EInOutError
// ("Cannot create file ...") or EWriteError; a file that could not be written whole is
// removed.
void WriteAllText(const std::u16string& path, const std::u16string& text);

// Decodes file bytes as ReadAllText does; nothing when a UTF-8 file is not valid UTF-8.
bool DecodeFileBytes(const std::string& bytes, std::u16string& text);

}  // namespace tandrel
