// tandrel-cli: the generation for scripts, without the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line_output.h"

namespace tandrel {

struct CommandLineResult {
  int exitCode = 0;  // 0 success, 1 a generation failed (or --check found a gap), 2 wrong usage
  std::u16string out;
  std::u16string err;
  // The printer file's bytes for standard output (--printer -).
  std::string printerOutput;
};

// Gives the bytes of standard input (--xml -).
using StandardInputReader = std::function<std::string()>;

// Runs the command line with its arguments (without the program's name): reads the template,
// each XML data file and the settings file, fills the placeholders and writes the printer
// files as a run of the window does, with the same messages; or, with --check, reports on
// the placeholders and writes nothing. Never writes the settings file. defaultIni is the
// settings file used when --ini is not given.
// Returns the exit code.
int RunCommandLine(const std::vector<std::u16string>& arguments, const std::u16string& defaultIni,
                   const StandardInputReader& readStandardInput, CommandLineOutput& output);

// The same, with everything it printed collected.
CommandLineResult RunCommandLine(const std::vector<std::u16string>& arguments,
                                 const std::u16string& defaultIni,
                                 const StandardInputReader& readStandardInput);

// The desktop program's settings file in the command line's own folder.
std::u16string DefaultSettingsFile();

}  // namespace tandrel
