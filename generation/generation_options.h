// The generation's own options in section "Program" of the settings file, and today's date
// as the run fills it in.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_source.h"

namespace tandrel {

// The encoding of the printer file.
enum class OutputEncoding {
  kUtf8,      // "Tegnsett=UTF-8": UTF-8 without a byte-order mark
  kTemplate,  // "Tegnsett=Mal": the encoding the template was read in, mark and all
};

// How long a job may take when neither the settings nor the command line say.
inline constexpr std::chrono::seconds kDefaultPrintTimeout{30};

// The printer settings of section "Program", read with the generation's other options so
// that one reading of the settings meets their faults in one order; where the printer file
// goes besides its file is made from them (see Destination).
struct PrinterOptions {
  // "Skriver": the printer the window sends each printer file to, empty for none.
  std::u16string printer;
  // "SkriverVent": how long a printer may take to print a job.
  std::chrono::seconds timeout = kDefaultPrintTimeout;
};

// A number of seconds to wait for a printer, from 1 to 86400 written in decimal digits;
// nothing for any other text.
std::optional<std::chrono::seconds> ParsePrintTimeout(std::u16string_view text);

struct GenerationOptions {
  // "Streng=1": a placeholder without a value, or a "[" with no "]", refuses the run.
  bool strict = false;
  OutputEncoding encoding = OutputEncoding::kUtf8;
  // "TolkXml=1": values read as XML (entities, CDATA, comments); else taken as written.
  bool decodeXml = false;
  // The text of [DagensDato]: the picture of "DatoFormat" applied to today's date, else
  // today's date in the user's short date format.
  std::u16string todaysDate;
  // "Skriver" and "SkriverVent".
  PrinterOptions printing;
};

// What the command line adds to the settings' options (--strict, --encoding, --decode-xml).
struct GenerationOverrides {
  bool strict = false;
  std::optional<OutputEncoding> encoding;
  bool decodeXml = false;
};

// Reads "Streng", "Tegnsett", "TolkXml" and "DatoFormat" of section "Program" (each read
// once) and forms today's date, and the printer settings "Skriver" and "SkriverVent". All
// absent or empty: not strict, UTF-8, values as written, the user's short date format, no
// printer, 30 seconds. Fails with EConvertError when "Streng" or "TolkXml" is neither 0 nor
// 1, "Tegnsett" is neither "Mal" nor "UTF-8" (letter case aside), "DatoFormat" is not a date
// picture, or "SkriverVent" is not a number of seconds from 1 to 86400.
GenerationOptions ReadGenerationOptions(const SettingsSource& settings);

}  // namespace tandrel
