// The generation run: a template and an XML data file make a printer file.
#pragma once

#include <string>

#include "settings/ini_file.h"

namespace tandrel {

// The three paths of a run, exactly as the user gave them.
struct GenerationPaths {
  std::u16string Mal;      // template
  std::u16string Xml;      // XML data file
  std::u16string Printer;  // printer file to write
};

// The message of a successful run, shown by the window and printed by the command line.
inline const std::u16string kSuccessMessage = u"Printerfil generert!";

// Reads a file's whole text into Innhold; on a failure Innhold keeps its value.
void LesFil(const std::u16string& Navn, std::u16string& Innhold);

// Reads the options of section "Program" (strict, date picture), the template and the XML
// data file, fills every placeholder and writes the printer file; under "Streng=1" a
// placeholder without a value or a "[" left open refuses the run before anything is
// written. Touches the settings file only to read.
void GeneratePrinterFile(const GenerationPaths& paths, const TIniFile& Ini);

}  // namespace tandrel
