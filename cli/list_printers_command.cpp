// --list-printers: the queues of the system's spooler with their state; --printer-status:
// one printer's state as the printer itself tells it.
#include "cli/command_context.h"
#include "delivery/printer_queue.h"
#include "platform/exceptions.h"

namespace tandrel {

CommandLineResult ListPrintersCommand() {
  std::u16string text;
  try {
    for (const PrinterQueueState& queue : ListPrinterQueues()) {
      text += queue.name + u": " + queue.state + u"\n";
    }
  } catch (const std::exception& error) {
    return {1, u"", ErrorDisplayText(error) + u"\n", {}};
  }
  return {0, text.empty() ? u"Ingen skriverk\u00f8er funnet.\n" : text, u"", {}};
}

CommandLineResult PrinterStatusCommand(CommandContext& context) {
  const std::u16string& printer = *context.arguments.printerStatus;
  // The settings' "SkriverVent" counts when --print-timeout is not given.
  const Destination destination = context.DestinationWith(ReadPrinterOptions(context.settingsRead));
  try {
    const PrinterQueueState state = AskPrinterStatus(printer, destination.timeout);
    return {state.ready ? 0 : 1, printer + u": " + state.state + u"\n", u"", {}};
  } catch (const std::exception& error) {
    return {1, u"", ErrorDisplayText(error) + u"\nskriver: " + printer + u"\n", {}};
  }
}

}  // namespace tandrel
