// The generation's own options in section "Program" of the settings file, and today's date
// as the run fills it in.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "preview/label_preview.h"
#include "settings/settings_source.h"

namespace tandrel {

// The encoding of the printer file.
enum class OutputEncoding {
  kUtf8,      // "Tegnsett=UTF-8": UTF-8 without a byte-order mark
  kTemplate,  // "Tegnsett=Mal": the encoding the template was read in, mark and all
};

struct GenerationOptions {
  // "Streng=1": a placeholder without a value, or a "[" with no "]", refuses the run.
  bool strict = false;
  OutputEncoding encoding = OutputEncoding::kUtf8;
  // "TolkXml=1": values read as XML (entities, CDATA, comments); else taken as written.
  bool decodeXml = false;
  // The text of [DagensDato]: the picture of "DatoFormat" applied to today's date, else
  // today's date in the user's short date format.
  std::u16string todaysDate;
  // "Skriver": the printer the window sends each printer file to, empty for none.
  std::u16string printer;
  // "SkriverVent": how long a printer may take to print a job.
  std::chrono::seconds printTimeout{30};
  // "Etikett" (width x length in millimetres) and "Punkttetthet" (dots per millimetre): the
  // label the preview and the checks of values that do not fit assume where the printer file
  // gives no ^PW or ^LL.
  PreviewOptions preview;
};

// What the command line adds to the settings' options (--strict, --encoding, --decode-xml).
struct GenerationOverrides {
  bool strict = false;
  std::optional<OutputEncoding> encoding;
  bool decodeXml = false;
  std::optional<LabelSize> labelSize;  // --label-size
  std::optional<int> dotsPerMm;        // --dpmm
};

// A label size as "Etikett" and --label-size give it, "101.6x152.4" (millimetres, a point or
// a comma for decimals); none when it is not one.
std::optional<LabelSize> ParseLabelSize(std::u16string_view text);
// A density as "Punkttetthet" and --dpmm give it: 6, 8, 12 or 24; none when it is not one.
std::optional<int> ParseDotsPerMm(std::u16string_view text);

// Reads "Streng", "Tegnsett", "TolkXml" and "DatoFormat" of section "Program" (each read
// once) and forms today's date, and the printer settings "Skriver" and "SkriverVent". All
// absent or empty: not strict, UTF-8, values as written, the user's short date format, no
// printer, 30 seconds. Fails with EConvertError when "Streng" or "TolkXml" is neither 0 nor
// 1, "Tegnsett" is neither "Mal" nor "UTF-8" (letter case aside), "DatoFormat" is not a date
// picture, "SkriverVent" is not a number of seconds from 1 to 86400, "Etikett" is not a
// size or "Punkttetthet" not a density.
GenerationOptions ReadGenerationOptions(const SettingsSource& settings);

// Reads only "Etikett" and "Punkttetthet", failing as ReadGenerationOptions does on them.
PreviewOptions ReadPreviewOptions(const SettingsSource& settings);

}  // namespace tandrel
