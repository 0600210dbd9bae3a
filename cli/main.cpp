// Entry point of tandrel-cli: arguments in, texts out as UTF-8 (or as UTF-16 to a Windows
// console, which then shows every letter whatever its code page).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/exceptions.h"
#include "platform/standard_streams.h"
#include "platform/unicode.h"

namespace {

// Runs the command line; the printer file for standard output goes there first, as bytes.
tandrel::CommandLineResult Run(const std::vector<std::u16string>& arguments) {
  auto result = tandrel::RunCommandLine(arguments, tandrel::DefaultSettingsFile(),
                                        tandrel::ReadStandardInput);
  if (!result.printerOutput.empty()) {
    try {
      tandrel::WriteStandardOutput(result.printerOutput);
    } catch (const std::exception& failure) {
      result.err += tandrel::ErrorDisplayText(failure) + u"\nprinter: standard ut\n";
      result.exitCode = 1;
    }
  }
  return result;
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

void Write(DWORD which, const std::u16string& text) {
  if (text.empty()) {
    return;
  }
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = tandrel::Utf16ToUtf8(text);
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  }
  const auto result = Run(arguments);
  Write(STD_OUTPUT_HANDLE, result.out);
  Write(STD_ERROR_HANDLE, result.err);
  return result.exitCode;
}

#else

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(tandrel::Utf8ToUtf16(argv[i]));
  }
  const auto result = Run(arguments);
  const std::string out = tandrel::Utf16ToUtf8(result.out);
  const std::string err = tandrel::Utf16ToUtf8(result.err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return result.exitCode;
}

#endif
