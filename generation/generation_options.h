// The generation's own options in section "Program" of the settings file, and today's date
// as the run fills it in.
#pragma once

#include <string>

#include "settings/settings_source.h"

namespace tandrel {

struct GenerationOptions {
  // "Streng=1": a placeholder without a value, or a "[" with no "]", refuses the run.
  bool strict = false;
  // The text of [DagensDato]: the picture of "DatoFormat" applied to today's date, else
  // today's date in the user's short date format.
  std::u16string todaysDate;
};

// Reads "Streng" and "DatoFormat" of section "Program" (each read once) and forms today's
// date. Both absent or empty: not strict, the user's short date format. Fails with
// EConvertError when "Streng" is neither 0 nor 1, or "DatoFormat" is not a date picture.
GenerationOptions ReadGenerationOptions(const SettingsSource& settings);

}  // namespace tandrel
