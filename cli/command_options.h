// The command line's one option parser: every sub-command's options, and the checks of
// their use together.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"

namespace tandrel {

struct CommandArguments {
  std::optional<std::u16string> mal;
  std::vector<std::u16string> xml;
  std::optional<std::u16string> printer;
  std::optional<std::u16string> ini;
  std::optional<std::u16string> printTo;
  std::optional<std::u16string> printTimeout;
  bool listPrinters = false;
  std::optional<std::u16string> printerStatus;  // a printer whose own state is asked
  bool noPrinterStatus = false;
  std::optional<std::u16string> watch;  // a hot folder, with where its files end
  std::optional<std::u16string> done;
  std::optional<std::u16string> failed;
  std::optional<std::u16string> settle;
  bool check = false;
  bool json = false;
  bool strict = false;
  bool lenient = false;  // a hot folder that is not strict
  bool quiet = false;
  std::optional<std::u16string> encoding;
  bool decodeXml = false;
  std::optional<std::u16string> preview;  // the PNG of the first label
  std::optional<std::u16string> render;   // a printer file drawn as it stands
  std::optional<std::u16string> labelSize;
  std::optional<std::u16string> dotsPerMm;
  // The service: its hot folders in a settings file of their own.
  bool service = false;
  std::optional<std::u16string> config;
  bool installService = false;
  bool uninstallService = false;
  bool asService = false;  // started by the Windows service manager
};

// The arguments, or the result to end with at once (help, version, wrong usage).
std::variant<CommandArguments, CommandLineResult> ParseCommandLine(
    const std::vector<std::u16string>& arguments);

// A result for wrong usage: exit code 2 and the problem, with a pointer to --help.
CommandLineResult UsageError(const std::u16string& problem);

}  // namespace tandrel
