#include "ui/window_run.h"

#include "generation/printer_queue_sink.h"

namespace tandrel {

namespace {

const std::u16string kProgramSection = u"Program";

// The keys of the section "Program", one per path field.
struct ProgramKey {
  const char16_t* name;
  std::u16string GenerationPaths::*path;
};
constexpr ProgramKey kProgramKeys[] = {
    {u"Mal", &GenerationPaths::Mal},
    {u"Xml", &GenerationPaths::Xml},
    {u"Printer", &GenerationPaths::Printer},
};

}  // namespace

GenerationPaths ReadStoredPaths(const TIniFile& Ini) {
  GenerationPaths paths;
  for (const ProgramKey& key : kProgramKeys) {
    paths.*key.path = Ini.ReadString(kProgramSection, key.name, u"");
  }
  return paths;
}

void StorePaths(TIniFile& Ini, const GenerationPaths& paths) {
  for (const ProgramKey& key : kProgramKeys) {
    Ini.WriteString(kProgramSection, key.name, paths.*key.path);
  }
  Ini.UpdateFile();
}

void GenerationRun(const GenerationPaths& paths, TIniFile& Ini, RunFeedback& feedback) {
  feedback.SetCursor(crHourGlass);
  std::u16string printer;
  try {
    StorePaths(Ini, paths);
    printer = GeneratePrinterFile(paths, Ini);
  } catch (...) {
    feedback.SetCursor(crDefault);
    throw;
  }
  feedback.SetCursor(crDefault);
  feedback.ShowMessage(printer.empty() ? kSuccessMessage : SentMessage(printer));
}

}  // namespace tandrel
