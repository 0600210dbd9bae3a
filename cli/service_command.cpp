/*
 * Reads the service's sections, prepares a CommandContext for each and runs one watching thread
 * per section. RunService owns the cycle: it takes the file's stamp, prepares the sections, hands
 * them to a ServedFolders, then compares the stamp at intervals and swaps in a new ServedFolders
 * when a changed file prepares without fault. Preparation is finished before the running folders
 * are touched, so a bad change leaves them watching as before. The threads share the stop request
 * of their ServedFolders and one locked output, both of which must outlive them.
 */
#include "cli/service_command.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "cli/command_context.h"
#include "cli/hot_folder.h"
#include "cli/service_config.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/unicode.h"

#ifdef _WIN32
#include "cli/windows_service.h"
#endif

namespace tandrel {

namespace {

// How often the settings file is looked at for a change.
constexpr auto kConfigLookInterval = std::chrono::seconds(2);

// The folders' threads write to one output, a whole text at a time.
class SharedOutput : public CommandLineOutput {
 public:
  explicit SharedOutput(CommandLineOutput& output) : output_(output) {}
  void Out(const std::u16string& text) override {
    const std::lock_guard lock(mutex_);
    output_.Out(text);
  }
  void Err(const std::u16string& text) override {
    const std::lock_guard lock(mutex_);
    output_.Err(text);
  }
  void PrinterOutput(const std::string& bytes) override {
    const std::lock_guard lock(mutex_);
    output_.PrinterOutput(bytes);
  }

 private:
  CommandLineOutput& output_;
  std::mutex mutex_;
};

// A section with its template and settings read, ready to be watched.
struct PreparedSection {
  std::u16string name;
  std::unique_ptr<CommandContext> context;
};

// Given to the sections' contexts as their standard input, so that folder threads get empty input
// instead of competing for the process's own stream.
std::string NoStandardInput() {
  return {};
}

// The settings file's sections, each prepared as --watch prepares its folder; the first
// fault, naming the section and the key, when one cannot work.
std::variant<std::vector<PreparedSection>, ServiceConfigError> Prepare(
    const std::u16string& configPath, CommandLineOutput& output) {
  auto read = ReadServiceConfig(configPath);
  if (auto* fault = std::get_if<ServiceConfigError>(&read)) {
    return *fault;
  }
  std::vector<PreparedSection> prepared;
  for (auto& section : std::get<std::vector<ServiceSection>>(read)) {
    // Without Innstillinger= the service's own settings file holds [Variabler] and [Program].
    auto context = std::make_unique<CommandContext>(
        std::move(section.arguments), ExpandFileName(configPath), NoStandardInput, output);
    if (auto failure = context->pipeline.Prepare(*context->arguments.mal)) {
      // Three cases for the text: the template, a file named by Innstillinger=, or the service's
      // own file when that key is absent.
      const bool ofSettings = failure->input == RunInput::kSettings;
      const std::u16string what = !ofSettings ? u"malen (Mal=)"
                                  : context->arguments.ini
                                      ? u"innstillingsfilen (Innstillinger=)"
                                      : u"tjenestens egne innstillinger ([Program])";
      return ServiceConfigError{
          u"[Mappe " + section.name + u"]: " + what + u" kan ikke brukes: " +
          FailureOf(*failure, ofSettings ? context->settings.FileName() : *context->arguments.mal)
              .Text()};
    }
    // The context is held by pointer, so it keeps its address while the vector grows and when the
    // list moves into ServedFolders.
    prepared.push_back({section.name, std::move(context)});
  }
  return prepared;
}

// The folders of one reading of the settings file, each watched in a thread of its own
// until they are stopped together.
class ServedFolders {
 public:
  ServedFolders(std::vector<PreparedSection> sections, CommandLineOutput& output)
      : sections_(std::move(sections)) {
    for (auto& section : sections_) {
      // The thread keeps a reference to its element, so sections_ must not grow or shrink once the
      // threads run.
      threads_.emplace_back([this, &section, &output] { Watch(section, output); });
    }
  }
  // Each folder ends after the file in hand.
  ~ServedFolders() { stop_.Request(); }
  ServedFolders(const ServedFolders&) = delete;
  ServedFolders& operator=(const ServedFolders&) = delete;

 private:
  void Watch(PreparedSection& section, CommandLineOutput& output) {
    const std::u16string logName = u"[" + section.name + u"] ";
    // An exception leaving a thread's function would end the whole process, so it is logged and
    // just this folder's thread ends.
    try {
      WatchPreparedFolder(*section.context, stop_, logName);
    } catch (const std::exception& failure) {
      output.Err(TimeNow() + u" " + logName + ErrorDisplayText(failure) +
                 u"; mappen overv\u00e5kes ikke f\u00f8r tjenesten startes p\u00e5 nytt\n");
    }
  }

  // Members are destroyed in reverse order, so the threads are joined while the stop request and
  // the sections they use still exist.
  std::vector<PreparedSection> sections_;
  StopRequest stop_;
  // Joined first when the folders go.
  std::vector<std::jthread> threads_;
};

std::u16string SectionCount(std::size_t count) {
  return DecimalText(count) + (count == 1 ? u" mappe" : u" mapper");
}

}  // namespace

std::u16string DefaultServiceConfig() {
#ifdef _WIN32
  return WindowsServiceConfig();
#else
  return u"/etc/tandrel/tjeneste.ini";
#endif
}

int RunService(const std::u16string& configPath, CommandLineOutput& log, const StopRequest& stop,
               const std::function<void()>& running) {
  SharedOutput output(log);
  const std::u16string config = ExpandFileName(configPath);
  // Taken before the file is read: a save during Prepare gives a different stamp at the next look,
  // and is read then.
  auto stamp = StampOf(config);
  auto first = Prepare(config, output);
  if (auto* fault = std::get_if<ServiceConfigError>(&first)) {
    output.Err(u"tandrel-cli: tjenesten kan ikke starte: " + fault->text +
               (fault->text.ends_with(u'\n') ? u"" : u"\n"));
    return 2;
  }
  auto& sections = std::get<std::vector<PreparedSection>>(first);
  output.Out(TimeNow() + u" Tjenesten startet: " + SectionCount(sections.size()) + u" fra \u00ab" +
             config + u"\u00bb\n");
  auto served = std::make_unique<ServedFolders>(std::move(sections), output);
  if (running) {
    running();
  }
  while (!stop.WaitFor(kConfigLookInterval)) {
    const auto now = StampOf(config);
    if (now == stamp) {
      continue;
    }
    // Remembered before the outcome is known, so a faulty change is logged once and not again at
    // each look.
    stamp = now;
    auto changed = Prepare(config, output);
    if (auto* fault = std::get_if<ServiceConfigError>(&changed)) {
      std::u16string reason = fault->text;
      // Keeps the log entry on one line: trailing line breaks go, and those inside the reason
      // become spaces.
      while (reason.ends_with(u'\n')) {
        reason.pop_back();
      }
      std::replace(reason.begin(), reason.end(), u'\n', u' ');
      output.Err(TimeNow() + u" Endringen i \u00ab" + config + u"\u00bb er ikke tatt i bruk: " +
                 reason + u"; tjenesten fortsetter med innstillingene fra f\u00f8r\n");
      continue;
    }
    auto& next = std::get<std::vector<PreparedSection>>(changed);
    output.Out(TimeNow() + u" \u00ab" + config + u"\u00bb er endret: " + SectionCount(next.size()) +
               u"; mappene startes p\u00e5 nytt\n");
    // The old threads must have ended before the new ones start. Without this reset the assignment
    // would build the new object first, and two threads could watch the same folder.
    served.reset();
    served = std::make_unique<ServedFolders>(std::move(next), output);
  }
  // Waits for the files in hand, so the stop line comes after the folders' last lines.
  served.reset();
  output.Out(TimeNow() + u" Tjenesten stoppet\n");
  return 0;
}

CommandLineResult ServiceCommand(CommandContext& context) {
  const std::u16string config = context.arguments.config.value_or(DefaultServiceConfig());
#ifdef _WIN32
  if (context.arguments.asService) {
    return RunAsWindowsService(config);
  }
#endif
  const StopRequest stop;
  // Must stay in scope while RunService runs, as it ties the signals to stop.
  const StopOnSignals signals(stop);
  return {RunService(config, context.output, stop, {}), u"", u"", {}};
}

}  // namespace tandrel
