// The generation's own options in section "Program" of the settings file, and today's date
// as the run fills it in.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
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
  // "SkriverStatus": a ZPL printer on the network is asked for its own status around each job
  // (1, the default), or not (0).
  bool askStatus = true;
};

// A number of seconds to wait for a printer, from 1 to 86400 written in decimal digits;
// nothing for any other text.
std::optional<std::chrono::seconds> ParsePrintTimeout(std::u16string_view text);

// The text of [DagensDato]. Today's date in the user's short date format is formed when a
// placeholder first asks for it, once for all copies: the locale's date data is loaded
// only by a run that uses it.
class TodaysDate {
 public:
  TodaysDate(const char16_t* text) : TodaysDate(std::u16string(text)) {}
  TodaysDate(std::u16string text);
  // Today's date in the user's short date format.
  static TodaysDate InShortDateFormat();

  const std::u16string& Text() const;

 private:
  struct Formed {
    std::once_flag once;
    std::u16string text;
  };
  TodaysDate() : formed_(std::make_shared<Formed>()) {}

  std::shared_ptr<Formed> formed_;
};

struct GenerationOptions {
  // "Streng=1": a placeholder without a value, or a "[" with no "]", refuses the run.
  bool strict = false;
  OutputEncoding encoding = OutputEncoding::kUtf8;
  // "TolkXml=1": values read as XML (entities, CDATA, comments); else taken as written.
  bool decodeXml = false;
  // The text of [DagensDato]: the picture of "DatoFormat" applied to today's date, else
  // today's date in the user's short date format.
  TodaysDate todaysDate = TodaysDate::InShortDateFormat();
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
// once) and forms today's date, and the printer settings "Skriver", "SkriverVent" and
// "SkriverStatus". All
// absent or empty: not strict, UTF-8, values as written, the user's short date format, no
// printer, 30 seconds. Fails with EConvertError when "Streng" or "TolkXml" is neither 0 nor
// 1, "Tegnsett" is neither "Mal" nor "UTF-8" (letter case aside), "DatoFormat" is not a date
// picture, "SkriverVent" is not a number of seconds from 1 to 86400, or "SkriverStatus" is
// neither 0 nor 1.
GenerationOptions ReadGenerationOptions(const SettingsSource& settings);

// The printer settings alone: "Skriver", "SkriverVent" and "SkriverStatus", failing as
// ReadGenerationOptions does for them.
PrinterOptions ReadPrinterOptions(const SettingsSource& settings);

}  // namespace tandrel
