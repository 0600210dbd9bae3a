#pragma once

#include <string>

namespace tandrel {

// Expects ReadAllText to refuse the file as larger than 1 GiB.
void ExpectRefusedAsTooLarge(const std::u16string& path);

}  // namespace tandrel
