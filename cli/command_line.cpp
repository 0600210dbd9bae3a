/*
 * Turns an argument list into an exit code: the parser's answer is either a finished result, such
 * as help or a usage error, or arguments for one sub-command. RunCommand picks that sub-command,
 * and the result's remaining texts are printed last. The overload that returns a CommandLineResult
 * takes the same path with an output that collects instead of printing.
 */
#include "cli/command_line.h"

#include <exception>
#include <utility>
#include <variant>

#include "cli/command_context.h"
#include "cli/command_options.h"
#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "settings/settings_location.h"

#ifdef _WIN32
#include "cli/windows_service.h"
#endif

namespace tandrel {

namespace {

// The first test that holds wins, and generation is what remains when none does. The order matters
// because the parser lets some mixtures through: --list-printers --check lists the printers and
// checks nothing.
CommandLineResult RunCommand(CommandArguments arguments, const std::u16string& defaultIni,
                             const StandardInputReader& readStandardInput,
                             CommandLineOutput& output) {
#ifdef _WIN32
  // Installing and removing the service need no settings or data, so they are done before a
  // context is built.
  if (arguments.installService) {
    return InstallWindowsService(arguments.config);
  }
  if (arguments.uninstallService) {
    return UninstallWindowsService();
  }
#endif
  CommandContext context(std::move(arguments), defaultIni, readStandardInput, output);
  if (context.arguments.service) {
    return ServiceCommand(context);
  }
  if (context.arguments.listPrinters) {
    return ListPrintersCommand();
  }
  if (context.arguments.printerStatus) {
    return PrinterStatusCommand(context);
  }
  if (context.arguments.render) {
    return RenderCommand(context);
  }
  if (context.arguments.watch) {
    return WatchCommand(context);
  }
  if (context.arguments.check) {
    return CheckCommand(context);
  }
  return GenerateCommand(context);
}

}  // namespace

std::u16string DefaultSettingsFile() {
  // The same file as the window's.
  return SettingsFileLocation(ExtractFilePath(ParamStr0()) + u"Tandrel.ini");
}

int RunCommandLine(const std::vector<std::u16string>& arguments, const std::u16string& defaultIni,
                   const StandardInputReader& readStandardInput, CommandLineOutput& output) {
  auto parsed = ParseCommandLine(arguments);
  CommandLineResult ended;
  if (auto* result = std::get_if<CommandLineResult>(&parsed)) {
    ended = std::move(*result);
  } else {
    // A std::exception from a sub-command becomes exit code 1 with its text on standard error.
    // Whatever the sub-command has already sent to output stays printed.
    try {
      ended = RunCommand(std::get<CommandArguments>(std::move(parsed)), defaultIni,
                         readStandardInput, output);
    } catch (const std::exception& failure) {
      ended = {1, u"", ErrorDisplayText(failure) + u"\n", {}};
    }
  }
  if (!ended.out.empty()) {
    output.Out(ended.out);
  }
  if (!ended.err.empty()) {
    output.Err(ended.err);
  }
  return ended.exitCode;
}

CommandLineResult RunCommandLine(const std::vector<std::u16string>& arguments,
                                 const std::u16string& defaultIni,
                                 const StandardInputReader& readStandardInput) {
  class Collected : public CommandLineOutput {
   public:
    explicit Collected(CommandLineResult& result) : result_(result) {}
    void Out(const std::u16string& text) override { result_.out += text; }
    void Err(const std::u16string& text) override { result_.err += text; }
    void PrinterOutput(const std::string& bytes) override { result_.printerOutput += bytes; }

   private:
    CommandLineResult& result_;
  };
  CommandLineResult result;
  Collected collected(result);
  // The texts reach result through collected during the call, so just the exit code is left to
  // store.
  result.exitCode = RunCommandLine(arguments, defaultIni, readStandardInput, collected);
  return result;
}

}  // namespace tandrel
