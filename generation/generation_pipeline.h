// The one way a printer file is made: the window's run, a command-line run, each data file
// of a batch, pipes and the check report all go through GenerationPipeline.
//
//   settings options -> template read once -> for each data file: data read -> under strict,
//   the data's shape checked -> values -> placeholders filled -> refusal under strict ->
//   bytes to the sink -> sink committed
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "generation/generation_options.h"
#include "generation/placeholder_report.h"
#include "generation/printer_language.h"
#include "generation/printer_sink.h"
#include "generation/template_text.h"
#include "platform/text_file.h"
#include "settings/settings_source.h"

namespace tandrel {

// The three paths of a run, exactly as the user gave them.
struct GenerationPaths {
  std::u16string Mal;      // template
  std::u16string Xml;      // XML data file
  std::u16string Printer;  // printer file to write
};

// The message of a successful run, shown by the window and printed by the command line.
inline const std::u16string kSuccessMessage = u"Printerfil generert!";

// Which input of a run a failure concerns.
enum class RunInput { kSettings, kTemplate, kData, kPrinter };

// A failure met by a run: what the step that met it raised, and the input it concerns.
struct RunFailure {
  RunInput input;
  std::exception_ptr error;

  [[noreturn]] void Rethrow() const { std::rethrow_exception(error); }
};

// Reads an input of a run, by its path as the user gave it: the bytes as they are.
using InputReader = std::function<std::string(const std::u16string& path)>;

// Opens where a run's printer file goes. It is called once the run is sound, so that a
// refused run touches nothing, and a printer path that cannot be written fails after the
// inputs have been read.
using SinkOpener = std::function<std::unique_ptr<PrinterSink>()>;

// Notes on one filled printer file: its bytes, and the names of the placeholders that got a
// value.
using FilledFileNotes = std::function<std::vector<std::u16string>(
    std::string_view printerFile, const std::vector<std::u16string>& taken)>;
// A check of every filled ZPL printer file beside the pipeline's own, such as the preview's
// values that do not fit: given the template's text once, it returns the notes of each
// filled file, or nothing when the template gives it nothing to check.
using FilledFileCheck = std::function<FilledFileNotes(const std::u16string& templateText)>;

// Reads a file from disk.
std::string ReadInputFile(const std::u16string& path);

// What one data file's run left besides its printer file.
struct RunOutcome {
  std::optional<TextEncoding> dataEncoding;  // how the data was read, once it was
  // The placeholders as they were taken, a "[" left open, a self-reference. A run that
  // writes notes only the placeholders its warnings or its refusal can name; one without
  // a sink (a report) notes every one. Its text is not kept once it has gone to the sink.
  FilledTemplate filled;
  // Each placeholder removed for want of a value and each "[" left open, one line each,
  // then the printer notes.
  std::vector<std::u16string> warnings;
  // What the printer will make of the file: a ZPL code page that is not UTF-8, binary data
  // that UTF-8 changes, a value that does not fit on the label. Made also when the run only
  // reports.
  std::vector<std::u16string> printerNotes;
  // What the data holds that the run does not read as its writer may have meant: XML markup
  // in values taken as written, tags that nearly match the form that is read.
  std::vector<std::u16string> dataNotes;
  std::optional<RunFailure> failure;
};

// The settings as a run of a batch asks them: each key read once from the settings, until
// Forget. Every data file of a batch, or of the hot folder until the settings file changes,
// gets the same values without reading the file again.
class SettingsReadOnce : public SettingsSource {
 public:
  explicit SettingsReadOnce(const SettingsSource& settings) : settings_(settings) {}

  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const override;
  std::u16string Origin() const override { return settings_.Origin(); }
  void Forget() { read_.clear(); }

 private:
  const SettingsSource& settings_;
  // By section, key and default as they were asked.
  mutable std::map<std::tuple<std::u16string, std::u16string, std::u16string>, std::u16string>
      read_;
};

class GenerationPipeline {
 public:
  // strict adds to the settings' "Streng" (the command line's --strict).
  GenerationPipeline(const SettingsSource& settings, InputReader read, bool strict = false);
  // The overrides add to the settings' options, or replace them (the encoding).
  GenerationPipeline(const SettingsSource& settings, InputReader read,
                     GenerationOverrides overrides);

  // Adds the check's notes to the printer notes of every run of a ZPL template of up to
  // 1 MiB; a larger template's runs get a note that they were not checked. Set before Prepare.
  void SetFilledFileCheck(FilledFileCheck check) { filledFileCheck_ = std::move(check); }

  // Reads the options from the settings, then the template, once for every data file that
  // follows. The first failure is returned, and the pipeline cannot run.
  std::optional<RunFailure> Prepare(const std::u16string& templatePath);

  TextEncoding TemplateEncoding() const { return template_.encoding; }
  // Whether the printer file is written in the template's own encoding: under
  // "Tegnsett=Mal", unless the template is plain ASCII whose printer language declares UTF-8.
  bool WritesInTemplateEncoding() const;
  // The options read by Prepare.
  const GenerationOptions& Options() const { return options_; }

  // Makes the printer file of one data file, opens its sink, hands it the bytes as they are
  // made and commits it; no sink is opened when the run is refused. Under "Tegnsett=Mal" the
  // bytes are those of the template's encoding, and a value character it cannot hold refuses
  // the run (EConvertError, naming the placeholder and the character). Without an opener the
  // run only reports: nothing is refused or written.
  RunOutcome Run(const std::u16string& dataPath, const SinkOpener* openSink);

 private:
  // Adds the filled file check's notes to the outcome's printer notes.
  void AddFilledFileNotes(RunOutcome& outcome, bool inTemplateEncoding) const;

  const SettingsSource& settings_;
  SettingsReadOnce settingsReadOnce_;
  InputReader read_;
  GenerationOverrides overrides_;
  GenerationOptions options_;
  TemplateText template_;
  TemplateTraits traits_;
  FilledFileCheck filledFileCheck_;
  FilledFileNotes filledFileNotes_;
  bool filledFileUnchecked_ = false;  // a template too large for the check
};

}  // namespace tandrel
