// The halves of printing behind PrintRawJob and ProbePrinter, one for the system's spooler
// and one for the network, and how their messages name a printer and a timeout.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "delivery/printer_queue.h"

namespace tandrel {

// The printer's name as messages show it: «Zebra».
std::u16string Quoted(const std::u16string& printer);

// A timeout as messages show it: "3 sekunder".
std::u16string Seconds(std::chrono::seconds timeout);

// The queue-only halves, one per system.
void PrintToQueue(const std::u16string& printer, const std::u16string& title,
                  std::string_view bytes, std::chrono::seconds timeout);
PrinterQueueState ProbeQueue(const std::u16string& printer);

// The network half, the same on every system.
void PrintToNetworkPrinter(const std::u16string& printer, std::string_view bytes,
                           std::chrono::seconds timeout);
PrinterQueueState ProbeNetworkPrinter(const std::u16string& printer, std::chrono::seconds timeout);

}  // namespace tandrel
