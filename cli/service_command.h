// --service: the hot folders of one settings file served in one process, each in a thread
// of its own, until the stop is requested.
#pragma once

#include <functional>
#include <string>

#include "cli/command_line_output.h"
#include "platform/folder_watch.h"

namespace tandrel {

// The service's settings file when --config names none.
std::u16string DefaultServiceConfig();

// Serves every section [Mappe NAVN] of the settings file until the stop is requested, with
// one line per data file in output, each naming its section. A change of the file is read
// again; a change that cannot work is logged and the sections before it go on. running is
// called once every folder is watched. Returns the exit code: 0 once stopped, 2 when the
// settings file cannot work at the start (the reason, naming the section and the key, in
// output's Err).
int RunService(const std::u16string& configPath, CommandLineOutput& output, const StopRequest& stop,
               const std::function<void()>& running);

}  // namespace tandrel
