#include "generation/generation_run.h"

#include "generation/expansion.h"
#include "generation/placeholder_lookup.h"
#include "platform/short_date.h"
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
  std::u16string MalInnhold;
  std::u16string XmlInnhold;
  LesFil(paths.Mal, MalInnhold);
  LesFil(paths.Xml, XmlInnhold);
  const PlaceholderValues values(XmlInnhold, Ini, DateToStr(Date()));
  MalInnhold = ExpandPlaceholders(std::move(MalInnhold), [&](const std::u16string& Variabel) {
    return values.Find(Variabel).Verdi;
  });
  WriteAllText(paths.Printer, MalInnhold);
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
