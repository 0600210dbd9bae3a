// The operating system's description of an error code.
#pragma once

#include <string>

namespace tandrel {

// The system's message for the code in its default language, without the blanks, line
// breaks and full stops at its end.
std::u16string SysErrorMessage(unsigned long code);

// A system message without its closing blanks, line breaks and full stops.
std::u16string TrimSystemMessage(std::u16string message);

}  // namespace tandrel
