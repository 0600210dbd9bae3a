/*
 * Makes one printer file in a straight line, from options through template and data to the filled
 * result, where an exception at any step keeps the write from being reached.
 */
#include "generation/generation_run.h"

#include "generation/generation_options.h"
#include "generation/placeholder_lookup.h"
#include "generation/placeholder_report.h"
#include "platform/text_file.h"

namespace tandrel {

void LesFil(const std::u16string& Navn, std::u16string& Innhold) {
  Innhold = ReadAllText(Navn);
}

void GeneratePrinterFile(const GenerationPaths& paths, const TIniFile& Ini) {
  const GenerationOptions options = ReadGenerationOptions(Ini);
  FilledTemplate filled;
  {
    std::u16string MalInnhold;
    std::u16string XmlInnhold;
    LesFil(paths.Mal, MalInnhold);
    LesFil(paths.Xml, XmlInnhold);
    // The values may hold views into XmlInnhold, so the text must outlive them and stay unchanged.
    const PlaceholderValues values(XmlInnhold, Ini, options.DagensDato);
    filled = FillTemplate(MalInnhold, values);
  }
  // The template and the data are gone before the printer file's bytes are made.
  RefuseUnlessSound(filled, options.strict);
  WriteAllUtf8(paths.Printer, filled.bytes);
}

}  // namespace tandrel
