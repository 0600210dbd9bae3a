// Pieces shared by the platforms' whole-file reading and writing.
#pragma once

#include <string>

#include "platform/text_file.h"

namespace tandrel {

// "Cannot open file "<full path>". <system text>" and its "Cannot create" sibling.
std::u16string FileErrorMessage(const char16_t* action, const std::u16string& path,
                                unsigned long code);

// The file's text, or EEncodingError when a UTF-8 file is not valid UTF-8.
DecodedText DecodeFileOrThrow(const std::string& bytes);

}  // namespace tandrel
