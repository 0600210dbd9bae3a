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

// Whether a ZPL printer on the network is asked for its own status before and after a job.
enum class StatusPolicy { kAsk, kDontAsk };

// What became of a job that did not fail: the printer took it, or it said it printed it.
enum class JobOutcome { kSent, kPrinted };

// The outcome is honest: PrintRawJob returns only once the printer took the whole job. For a
// CUPS queue the job has completed; for a Windows queue the job left the queue without an
// error; for tcp:// every byte was sent and the printer closed the connection after it.
//
// A ZPL job to tcp:// under StatusPolicy::kAsk first asks the printer for its host status
// ("~HS"): out of labels, head open, ribbon out or paused refuse the job. A printer that
// answers is then asked until it has printed every label (kPrinted); one that does not
// answer within a short wait gets the job as before (kSent). A job of another language is
// never sent the question.
//
// Fails with EPrinterNotReady when nothing was sent because the printer cannot take a job
// now (unreachable, paused, stopped, out of labels, head open), and with EPrintError, whose
// message names the printer and gives the spooler's or the printer's own state text, when
// the printer does not exist, the job stopped, or the job was not done within the timeout.
// A queued job that timed out is cancelled, so that trying again never prints it twice.
JobOutcome PrintRawJob(const std::u16string& printer, const std::u16string& title,
                       std::string_view bytes, std::chrono::seconds timeout,
                       StatusPolicy status = StatusPolicy::kAsk);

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

// The state of one printer target as the printer itself tells it: a queue's state and
// reasons, or for tcp:// the answer to "~HS" (the connection's state when it gives none).
// Fails with EPrintError when the printer does not exist or cannot be reached.
PrinterQueueState AskPrinterStatus(const std::u16string& printer, std::chrono::seconds timeout);

// Whether the printer is named as a network printer's raw port.
bool IsNetworkPrinter(std::u16string_view printer);

}  // namespace tandrel
