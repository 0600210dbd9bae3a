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

// The mouse pointer shown over all the application's windows.
enum TCursor : int { crDefault = 0, crHourGlass = -11 };

// What a run shows the user: the pointer while it works and its closing message.
class RunFeedback {
 public:
  virtual ~RunFeedback() = default;
  virtual void SetCursor(TCursor cursor) = 0;
  // Shows the message and returns when the user has closed it.
  virtual void ShowMessage(const std::u16string& text) = 0;
};

// The message of a successful run.
inline const std::u16string kSuccessMessage = u"Printerfil generert!";

// Reads a file's whole text into Innhold; on a failure Innhold keeps its value.
void LesFil(const std::u16string& Navn, std::u16string& Innhold);

// Stores the three paths under section "Program" and flushes the settings file.
void StorePaths(TIniFile& Ini, const GenerationPaths& paths);

// Reads the options of section "Program" (strict, date picture), the template and the XML
// data file, fills every placeholder and writes the printer file; under "Streng=1" a
// placeholder without a value or a "[" left open refuses the run before anything is
// written. Touches the settings file only to read.
void GeneratePrinterFile(const GenerationPaths& paths, const TIniFile& Ini);

// The whole run of the "Generer" button: wait pointer, paths stored, printer file
// generated, default pointer, then the success message. A failure leaves as an exception
// after the pointer is back to the default.
void GenerationRun(const GenerationPaths& paths, TIniFile& Ini, RunFeedback& feedback);

}  // namespace tandrel
