// The process's standard input and output as bytes, for pipes.
#pragma once

#include <string>

namespace tandrel {

// Everything standard input holds, up to its end. Fails with EInOutError.
std::string ReadStandardInput();

// Writes the bytes to standard output exactly as they are (no line-break translation).
// Fails with EWriteError.
void WriteStandardOutput(const std::string& bytes);

}  // namespace tandrel
