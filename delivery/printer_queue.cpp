/*
 * Sends printing and probing on to the network or the spooler half by the printer's name alone,
 * and holds the message texts both halves share.
 */
#include "delivery/printer_queue.h"

#include "delivery/printer_queue_internal.h"
#include "platform/unicode.h"

namespace tandrel {

std::u16string Quoted(const std::u16string& printer) {
  return u"\u00ab" + printer + u"\u00bb";
}

std::u16string Seconds(std::chrono::seconds timeout) {
  return DecimalText(static_cast<std::size_t>(timeout.count())) + u" sekunder";
}

bool IsNetworkPrinter(std::u16string_view printer) {
  return printer.starts_with(u"tcp://");
}

void PrintRawJob(const std::u16string& printer, const std::u16string& title, std::string_view bytes,
                 std::chrono::seconds timeout) {
  if (IsNetworkPrinter(printer)) {
    PrintToNetworkPrinter(printer, bytes, timeout);
  } else {
    PrintToQueue(printer, title, bytes, timeout);
  }
}

PrinterQueueState ProbePrinter(const std::u16string& printer, std::chrono::seconds timeout) {
  return IsNetworkPrinter(printer) ? ProbeNetworkPrinter(printer, timeout) : ProbeQueue(printer);
}

}  // namespace tandrel
