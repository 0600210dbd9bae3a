#include "generation/generation_run.h"

#include "generation/generation_options.h"
#include "generation/placeholder_lookup.h"
#include "generation/placeholder_report.h"
#include "platform/text_file.h"

namespace tandrel {

void LesFil(const std::u16string& Navn, std::u16string& Innhold) {
  Innhold = ReadAllText(Navn);
}

void StorePaths(TIniFile& Ini, const GenerationPaths& paths) {
  Ini.WriteString(u"Program", u"Mal", paths.Mal);
  Ini.WriteString(u"Program", u"Xml", paths.Xml);
  Ini.WriteString(u"Program", u"Printer", paths.Printer);
  Ini.UpdateFile();
}

void GeneratePrinterFile(const GenerationPaths& paths, const TIniFile& Ini) {
  const GenerationOptions options = ReadGenerationOptions(Ini);
  std::u16string MalInnhold;
  std::u16string XmlInnhold;
  LesFil(paths.Mal, MalInnhold);
  LesFil(paths.Xml, XmlInnhold);
  const PlaceholderValues values(XmlInnhold, Ini, options.DagensDato);
  const FilledTemplate filled = FillTemplate(MalInnhold, values);
  RefuseUnlessSound(filled, options.strict);
  WriteAllText(paths.Printer, filled.text);
}

void GenerationRun(const GenerationPaths& paths, TIniFile& Ini, RunFeedback& feedback) {
  feedback.SetCursor(crHourGlass);
  try {
    StorePaths(Ini, paths);
    GeneratePrinterFile(paths, Ini);
  } catch (...) {
    feedback.SetCursor(crDefault);
    throw;
  }
  feedback.SetCursor(crDefault);
  feedback.ShowMessage(kSuccessMessage);
}

}  // namespace tandrel
