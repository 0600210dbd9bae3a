// The value of one placeholder.
#pragma once

#include <string>

#include "settings/ini_file.h"

namespace tandrel {

// The placeholder's value: the text after its opening tag <variable name="Variabel"> in the
// XML data up to the next "</"; else today's date for "DagensDato"; else the key of section
// "Variabler" in the settings file; else the empty text.
std::u16string XmlVar(const std::u16string& XmlInnhold, const std::u16string& Variabel,
                      const TIniFile& Ini);

}  // namespace tandrel
