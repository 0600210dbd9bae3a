// How the expansion asks for a placeholder's value.
#pragma once

#include <functional>
#include <string>

namespace tandrel {

// Gives the value of a placeholder name.
using PlaceholderLookup = std::function<std::u16string(const std::u16string& name)>;

}  // namespace tandrel
