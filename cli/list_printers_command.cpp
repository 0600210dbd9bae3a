// --list-printers: the queues of the system's spooler with their state.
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

}  // namespace tandrel
