// Where the programs keep their settings file.
#pragma once

#include <string>

namespace tandrel {

// The settings file to use for the file beside the program (besideProgram, a full path).
// On Windows always that file. On Linux that file when the program's folder may be written
// (the programs were unpacked into a folder of their own); otherwise, for a program
// installed into a system folder, the same file name in the user's configuration folder:
// $XDG_CONFIG_HOME/tandrel/, or ~/.config/tandrel/ when that variable is unset or not an
// absolute path.
std::u16string SettingsFileLocation(const std::u16string& besideProgram);

// Creates the folder of the settings file when it is missing, so that the first run can
// write the file there. A folder that cannot be made is left for that write to report.
void CreateSettingsFolder(const std::u16string& settingsFile);

// The rule of SettingsFileLocation with its inputs given: whether the program's folder may be
// written and the values of XDG_CONFIG_HOME and HOME (empty when unset).
std::u16string SettingsFileLocation(const std::u16string& besideProgram, bool folderWritable,
                                    const std::u16string& xdgConfigHome,
                                    const std::u16string& home);

}  // namespace tandrel
