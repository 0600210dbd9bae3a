// The window's side of a generation run: the three paths it keeps in the section "Program"
// of the settings file, the wait pointer and the closing message. The generation itself is
// shared with the command line.
#pragma once

#include <string>
#include <vector>

#include "generation/generation_pipeline.h"
#include "settings/ini_file.h"
#include "ui/form_view.h"

namespace tandrel {

// The paths of the last run, as the section "Program" holds them (empty for a missing key).
GenerationPaths ReadStoredPaths(const TIniFile& Ini);

// Stores the three paths under section "Program", in the order Mal, Xml, Printer, and
// flushes the settings file.
void StorePaths(TIniFile& Ini, const GenerationPaths& paths);

// The success message, followed under "VisAdvarsler=1" by the run's warnings, one a line.
std::u16string SuccessMessageWithWarnings(const std::u16string& message,
                                          const std::vector<std::u16string>& warnings);

// The whole run of the "Generer" button: wait pointer, paths stored, printer file
// generated, default pointer, then the success message, which lists the run's warnings
// when "VisAdvarsler=1" stands in section "Program". A failure leaves as an exception
// after the pointer is back to the default.
void GenerationRun(const GenerationPaths& paths, TIniFile& Ini, RunFeedback& feedback);

}  // namespace tandrel
