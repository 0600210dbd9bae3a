// tandrel-cli: the generation for scripts, without the window.
#pragma once

#include <string>
#include <vector>

namespace tandrel {

struct CommandLineResult {
  int exitCode = 0;  // 0 success, 1 the generation failed, 2 wrong usage
  std::u16string out;
  std::u16string err;
};

// Runs the command line with its arguments (without the program's name). Reads the template
// and the XML data file, fills the placeholders and writes the printer file as a run of the
// window does, with the same messages; reads the fallback values from the settings file but
// never writes it. defaultIni is the settings file used when --ini is not given.
CommandLineResult RunCommandLine(const std::vector<std::u16string>& arguments,
                                 const std::u16string& defaultIni);

// The desktop program's settings file in the command line's own folder.
std::u16string DefaultSettingsFile();

}  // namespace tandrel
