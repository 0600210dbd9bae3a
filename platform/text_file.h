// Whole-file text reading and writing.
#pragma once

#include <cstddef>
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

// The bytes of the file as ReadTextFile reads them, before they are decoded; it fails as
// ReadTextFile does, but for EEncodingError.
std::string ReadFileBytes(const std::u16string& path);

// The bytes of a regular file alone, for a file that anyone may have put there: a link
// (a reparse point on Windows), a pipe, a device or a socket is refused with
// ENotRegularFile before anything is read or waited for, and a file over the limit before
// a byte is read. The path is taken as it is (on Linux a name from EntryNames).
std::string ReadRegularFileBytes(const std::u16string& path);

// The text of ReadTextFile alone.
std::u16string ReadAllText(const std::u16string& path);

// Writes the text as UTF-8 without a byte-order mark, through a FileReplacement
// (platform/file_replacement.h): a file on a disk, or none yet, is replaced in one step by a
// new file written beside it, so that the path holds the old file or the whole new one at
// every moment; a link keeps pointing where it pointed, and the file keeps its permissions,
// owner and group (on Windows its attributes and access rights). A file the process may not
// write is refused. What is no such file (a pipe, a device) is written directly; a file in a
// folder that takes no new file is rewritten in place, its old bytes written back when that
// fails. Fails with the path rules' exceptions, EInOutError ("Cannot create file ...") or
// EWriteError; after a failure the old file is as it was and no other file is left.
void WriteAllText(const std::u16string& path, const std::u16string& text);

// The same for a text already in UTF-8: the bytes are written as they are.
void WriteAllUtf8(const std::u16string& path, const std::string& bytes);

// The encoding ReadTextFile reads file bytes in, by their byte-order mark or else their
// content; nothing when bytes with the UTF-8 mark are not valid UTF-8.
std::optional<TextEncoding> FileEncoding(std::string_view bytes);

// The length of the encoding's byte-order mark: 3, 2 or 0.
std::size_t MarkLength(TextEncoding encoding);

// Fails with the EEncodingError of file bytes with the UTF-8 mark that are not valid UTF-8.
[[noreturn]] void ThrowInvalidUtf8();

// Decodes file bytes as ReadTextFile does; nothing when a file with the UTF-8 mark is not
// valid UTF-8.
std::optional<DecodedText> DecodeFileBytes(std::string_view bytes);

// Decodes bytes that come from elsewhere than a file (such as standard input) as
// ReadTextFile does. Fails with EEncodingError when bytes with the UTF-8 mark are not valid
// UTF-8.
DecodedText DecodeFileText(const std::string& bytes);

}  // namespace tandrel
