// Entry point of tandrel-cli: arguments in, texts out as UTF-8 (or as UTF-16 to a Windows
// console, which then shows every letter whatever its code page).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/standard_streams.h"
#include "platform/unicode.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32

void WriteText(bool toError, const std::u16string& text) {
  const HANDLE handle = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = tandrel::Utf16ToUtf8(text);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

#else

void WriteText(bool toError, const std::u16string& text) {
  const std::string bytes = tandrel::Utf16ToUtf8(text);
  std::FILE* stream = toError ? stderr : stdout;
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // The printer file for standard output bypasses the stream's buffer.
  std::fflush(stream);
}

#endif

// The process's own standard output and error, written as the run goes along.
class StandardStreams : public tandrel::CommandLineOutput {
 public:
  void Out(const std::u16string& text) override { WriteText(false, text); }
  void Err(const std::u16string& text) override { WriteText(true, text); }
  void PrinterOutput(const std::string& bytes) override { tandrel::WriteStandardOutput(bytes); }
};

int Run(const std::vector<std::u16string>& arguments) {
  StandardStreams streams;
  return tandrel::RunCommandLine(arguments, tandrel::DefaultSettingsFile(),
                                 tandrel::ReadStandardInput, streams);
}

}  // namespace

#ifdef _WIN32

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  }
  return Run(arguments);
}

#else

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(tandrel::Utf8ToUtf16(argv[i]));
  }
  return Run(arguments);
}

#endif
