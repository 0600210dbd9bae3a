// Pieces shared by the platforms' whole-file reading and writing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_file.h"

namespace tandrel {

// "Cannot open file "<full path>". <system text>" and its "Cannot create" sibling.
std::u16string FileErrorMessage(const char16_t* action, const std::u16string& path,
                                unsigned long code);

// The largest template or data file that is read: 1 GiB.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// The reason a file that is not a regular one is not read.
inline constexpr char16_t kNotRegularFile[] =
    u"Ikke en vanlig fil (en lenke, en FIFO, en enhet eller en socket); den er ikke lest";

// EInOutError for a file larger than kMaxFileBytes, naming the limit.
[[noreturn]] void ThrowFileTooLarge(const std::u16string& path);

// The same for data read from standard input.
[[noreturn]] void ThrowStandardInputTooLarge();

}  // namespace tandrel
