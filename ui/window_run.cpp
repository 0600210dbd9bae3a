#include "ui/window_run.h"

#include <algorithm>

#include "delivery/destination.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "platform/unicode.h"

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

// More warnings than this are counted, not listed: the message box must fit the screen.
constexpr std::size_t kListedWarnings = 12;

// "VisAdvarsler=1": the success message lists the run's warnings.
bool ShowsWarnings(const TIniFile& Ini) {
  const std::u16string value = Ini.ReadString(kProgramSection, u"VisAdvarsler", u"");
  if (!value.empty() && value != u"0" && value != u"1") {
    throw EConvertError(u"VisAdvarsler \u00ab" + value +
                        u"\u00bb i [Program] er ugyldig (bruk 1 for \u00e5 vise advarslene etter "
                        u"en kj\u00f8ring eller 0)");
  }
  return value == u"1";
}

// One run of a template, a data file and a printer file, then the printer file sent to the
// printer of "Skriver" when it names one: a failure leaves as the exception the step raised.
// Returns the message of the run's success; the run's warnings go to warnings when it is
// given.
std::u16string GeneratePrinterFile(const GenerationPaths& paths, const SettingsSource& settings,
                                   std::vector<std::u16string>* warnings) {
  GenerationPipeline pipeline(settings, ReadInputFile);
  if (auto failure = pipeline.Prepare(paths.Mal)) {
    failure->Rethrow();
  }
  const Destination destination = WindowDestination(paths.Printer, pipeline.Options().printing);
  JobOutcome printed = JobOutcome::kSent;
  const SinkOpener openSink = [&] {
    return OpenSink(destination, paths.Xml, {nullptr, nullptr, &printed});
  };
  RunOutcome outcome = pipeline.Run(paths.Xml, &openSink);
  if (outcome.failure) {
    outcome.failure->Rethrow();
  }
  if (warnings != nullptr) {
    *warnings = std::move(outcome.warnings);
  }
  return destination.SuccessMessage(printed);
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

std::u16string SuccessMessageWithWarnings(const std::u16string& message,
                                          const std::vector<std::u16string>& warnings) {
  if (warnings.empty()) {
    return message;
  }
  std::u16string text = message + u"\n\nAdvarsler:";
  const std::size_t listed = std::min(warnings.size(), kListedWarnings);
  for (std::size_t i = 0; i < listed; ++i) {
    text += u"\n\u2022 " + warnings[i];
  }
  if (warnings.size() > listed) {
    text += u"\n\u2026 og " + DecimalText(warnings.size() - listed) + u" til";
  }
  return text;
}

void GenerationRun(const GenerationPaths& paths, TIniFile& Ini, RunFeedback& feedback) {
  std::u16string message;
  std::vector<std::u16string> warnings;
  {
    feedback.SetBusy(true);
    // The pointer is back to normal before the message, or before a failure's error box.
    const ScopeExit notBusy([&feedback] { feedback.SetBusy(false); });
    StorePaths(Ini, paths);
    const bool showWarnings = ShowsWarnings(Ini);
    message = GeneratePrinterFile(paths, Ini, showWarnings ? &warnings : nullptr);
  }
  feedback.ShowMessage(SuccessMessageWithWarnings(message, warnings));
}

}  // namespace tandrel
