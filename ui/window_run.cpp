#include "ui/window_run.h"

#include "delivery/destination.h"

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

// One run of a template, a data file and a printer file, then the printer file sent to the
// printer of "Skriver" when it names one: a failure leaves as the exception the step raised.
// Returns where the printer file went.
Destination GeneratePrinterFile(const GenerationPaths& paths, const SettingsSource& settings) {
  GenerationPipeline pipeline(settings, ReadInputFile);
  if (auto failure = pipeline.Prepare(paths.Mal)) {
    failure->Rethrow();
  }
  const Destination destination = WindowDestination(paths.Printer, pipeline.Options().printing);
  const SinkOpener openSink = [&] { return OpenSink(destination, paths.Xml, {}); };
  if (auto outcome = pipeline.Run(paths.Xml, &openSink); outcome.failure) {
    outcome.failure->Rethrow();
  }
  return destination;
}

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
  Destination destination;
  try {
    StorePaths(Ini, paths);
    destination = GeneratePrinterFile(paths, Ini);
  } catch (...) {
    feedback.SetCursor(crDefault);
    throw;
  }
  feedback.SetCursor(crDefault);
  feedback.ShowMessage(destination.SuccessMessage());
}

}  // namespace tandrel
