// The service's settings file: each section [Mappe NAVN] a hot folder, with the keys of
// --watch in Norwegian.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cli/command_options.h"

namespace tandrel {

// One hot folder of the service, as the arguments of a --watch.
struct ServiceSection {
  std::u16string name;  // NAVN of [Mappe NAVN]
  CommandArguments arguments;
};

// Why the settings file cannot be served, naming the section and the key.
struct ServiceConfigError {
  std::u16string text;
};

// Reads the service's settings file: every section [Mappe NAVN] in the order they stand,
// its paths taken from the file's folder when they are relative. The first fault found
// when a section cannot work: a key missing, unknown or of a wrong value, a folder or file
// that does not exist, two sections on one folder; or the file itself missing or without
// a section.
std::variant<std::vector<ServiceSection>, ServiceConfigError> ReadServiceConfig(
    const std::u16string& path);

// The text of a new settings file: every key explained in comments, with an example.
std::u16string ServiceConfigExample();

}  // namespace tandrel
