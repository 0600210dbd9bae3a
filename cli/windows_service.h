// The Windows service "Tandrel": tandrel-cli --service run by the service manager, its
// events in the Event Log and in a log file beside its settings file.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace tandrel {

// %ProgramData%\Tandrel\tjeneste.ini
std::u16string WindowsServiceConfig();

// Registers the service (automatic start, started again after a failure) to run
// "tandrel-cli --service --config FILE", and the Event Log source; makes the settings file
// with a commented example when it is missing.
CommandLineResult InstallWindowsService(const std::optional<std::u16string>& config);

// Stops the service when it runs, removes it and its Event Log source.
CommandLineResult UninstallWindowsService();

// Runs as the service manager's service until it is asked to stop.
CommandLineResult RunAsWindowsService(const std::u16string& config);

}  // namespace tandrel
