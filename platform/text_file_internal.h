// Pieces shared by the platforms' whole-file reading and writing.
#pragma once

#include <string>

namespace tandrel {

// "Cannot open file "<full path>". <system text>" and its "Cannot create" sibling.
std::u16string FileErrorMessage(const char16_t* action, const std::u16string& path,
                                unsigned long code);

}  // namespace tandrel
