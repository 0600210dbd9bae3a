// Sending a printer file to a printer as one raw job, and finding the printers there are.
//
// A printer is named either as a queue of the system's spooler (the Windows spooler, or
// CUPS elsewhere) or as "tcp://HOST[:PORT]", the raw port of a printer on the network
// (9100 when no port is given). The bytes go unchanged: no driver or filter may turn a
// label printer's language into a page of text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The outcome is honest: Print returns only once the printer took the whole job. For a CUPS
// queue the job has completed; for a Windows queue the job left the queue without an error;
// for tcp:// every byte was sent and the printer closed the connection after it.
//
// Fails with EPrintError, whose message names the printer and gives the spooler's or the
// printer's own state text, when the printer does not exist, is paused or offline, the job
// stopped, or the job was not done within the timeout. A job that timed out is cancelled,
// so that trying again never prints it twice.
void PrintRawJob(const std::u16string& printer, const std::u16string& title, std::string_view bytes,
                 std::chrono::seconds timeout);

struct PrinterQueueState {
  std::u16string name;
  std::u16string state;  // in Norwegian, with the spooler's own text where it gives one
  bool ready = false;    // would take a job now
};

// The queues of the system's spooler with their state, in the spooler's order. Fails with
// EPrintError when the spooler cannot be reached.
std::vector<PrinterQueueState> ListPrinterQueues();

// The state of one printer target: a queue of the spooler, or for tcp:// whether its port
// takes a connection within the timeout (the connection is closed again without sending).
// Fails with EPrintError when the printer does not exist or cannot be reached.
PrinterQueueState ProbePrinter(const std::u16string& printer, std::chrono::seconds timeout);

// Whether the printer is named as a network printer's raw port.
bool IsNetworkPrinter(std::u16string_view printer);

}  // namespace tandrel
