#include "generation/generation_run.h"

#include "generation/expansion.h"
#include "generation/placeholder_lookup.h"
#include "platform/short_date.h"
#include "platform/text_file.h"

namespace tandrel {

void LesFil(const std::u16string& Navn, std::u16string& Innhold) {
  Innhold = ReadAllText(Navn);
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

}  // namespace tandrel
