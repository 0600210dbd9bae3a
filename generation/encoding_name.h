// The name of a text encoding as the messages show it.
#pragma once

#include <string>

#include "platform/text_file.h"

namespace tandrel {

// "ANSI", "UTF-8 med merke", "UTF-8 uten merke", "UTF-16 LE" or "UTF-16 BE".
std::u16string EncodingName(TextEncoding encoding);

}  // namespace tandrel
