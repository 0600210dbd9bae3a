// The label the preview assumes where a printer file gives no ^PW or ^LL, as the settings
// file ("Etikett", "Punkttetthet" under [Program]) and the command line (--label-size,
// --dpmm) give it.
#pragma once

#include <optional>
#include <string_view>

#include "preview/label_preview.h"

namespace tandrel {

// A label size such as "101.6x152.4" (width x length in millimetres, a point or a comma for
// decimals); none when it is not one.
std::optional<LabelSize> ParseLabelSize(std::u16string_view text);
// A density: 6, 8, 12 or 24 dots per millimetre; none when it is not one.
std::optional<int> ParseDotsPerMm(std::u16string_view text);

// The options from the values of "Etikett" and "Punkttetthet" (empty: absent, the defaults).
// Fails with EConvertError naming the setting that is not a size or a density.
PreviewOptions PreviewOptionsFromSettings(std::u16string_view size, std::u16string_view density);

// The same read from a source of settings (SettingsSource): "Etikett" and "Punkttetthet"
// under [Program].
template <typename Settings>
PreviewOptions ReadPreviewOptions(const Settings& settings) {
  return PreviewOptionsFromSettings(settings.ReadString(u"Program", u"Etikett", u""),
                                    settings.ReadString(u"Program", u"Punkttetthet", u""));
}

}  // namespace tandrel
