// The generation's own options in section "Program" of the settings file, and today's date
// as the run fills it in.
#pragma once

#include <chrono>
#include <string>

#include "settings/settings_source.h"

namespace tandrel {

struct GenerationOptions {
  // "Streng=1": a placeholder without a value, or a "[" with no "]", refuses the run.
  bool strict = false;
  // The text of [DagensDato]: the picture of "DatoFormat" applied to today's date, else
  // today's date in the user's short date format.
  std::u16string todaysDate;
  // "Skriver": the printer the window sends each printer file to, empty for none.
  std::u16string printer;
  // "SkriverVent": how long a printer may take to print a job.
  std::chrono::seconds printTimeout{30};
};

// Reads "Streng" and "DatoFormat" of section "Program" (each read once) and forms today's
// date, and the printer settings "Skriver" and "SkriverVent". All absent or empty: not
// strict, the user's short date format, no printer, 30 seconds. Fails with EConvertError
// when "Streng" is neither 0 nor 1, "DatoFormat" is not a date picture, or "SkriverVent" is
// not a number of seconds from 1 to 86400.
GenerationOptions ReadGenerationOptions(const SettingsSource& settings);

}  // namespace tandrel
