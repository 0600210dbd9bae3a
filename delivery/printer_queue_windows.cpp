// Printer queues of the Windows spooler, local or shared: the job goes with the data type
// RAW, so that the spooler hands the bytes to the printer without a driver turning them
// into a page.
#include <windows.h>
#include <winspool.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "delivery/printer_queue.h"
#include "delivery/printer_queue_internal.h"
#include "platform/exceptions.h"
#include "platform/system_error.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"
#include "platform/windows_text.h"

namespace tandrel {

namespace {

using Clock = std::chrono::steady_clock;
using PrinterHandle = UniqueResource<HANDLE, ClosePrinter>;

// The longest wait between two looks at a job; PrintToQueue waits less when the deadline is
// nearer.
constexpr std::chrono::milliseconds kPollInterval{200};

// Reads the calling thread's last error, so it must run before another Windows call can replace
// that value.
std::u16string LastErrorText() {
  return SysErrorMessage(GetLastError());
}

struct StatusWord {
  DWORD bit;
  const char16_t* text;
  bool blocks;  // the printer cannot print while it is set
};

// The order of the rows is the order of the words in a message. A row with blocks set makes
// PrintToQueue refuse a job before sending it, and give up one already sent.
constexpr StatusWord kPrinterStatus[] = {
    {PRINTER_STATUS_PAUSED, u"satt p\u00e5 pause", true},
    {PRINTER_STATUS_OFFLINE, u"frakoblet", true},
    {PRINTER_STATUS_ERROR, u"feil", true},
    {PRINTER_STATUS_NOT_AVAILABLE, u"ikke tilgjengelig", true},
    {PRINTER_STATUS_PENDING_DELETION, u"slettes", true},
    {PRINTER_STATUS_PAPER_JAM, u"papirstopp", true},
    {PRINTER_STATUS_PAPER_OUT, u"tomt for papir", true},
    {PRINTER_STATUS_PAPER_PROBLEM, u"papirproblem", true},
    {PRINTER_STATUS_NO_TONER, u"tomt for farge", true},
    {PRINTER_STATUS_DOOR_OPEN, u"\u00e5pen", true},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, u"utskuffen er full", true},
    {PRINTER_STATUS_USER_INTERVENTION, u"trenger tilsyn", true},
    {PRINTER_STATUS_SERVER_UNKNOWN, u"ukjent utskriftsserver", true},
    {PRINTER_STATUS_MANUAL_FEED, u"manuell mating", false},
    {PRINTER_STATUS_BUSY, u"opptatt", false},
    {PRINTER_STATUS_PRINTING, u"skriver ut", false},
    {PRINTER_STATUS_PROCESSING, u"behandler", false},
    {PRINTER_STATUS_WAITING, u"venter", false},
    {PRINTER_STATUS_WARMING_UP, u"varmes opp", false},
    {PRINTER_STATUS_TONER_LOW, u"lite farge", false},
    {PRINTER_STATUS_POWER_SAVE, u"str\u00f8msparing", false},
};

// A paused job does not block, unlike a paused printer: PrintToQueue keeps polling it, and it may
// be resumed until the deadline passes.
constexpr StatusWord kJobStatus[] = {
    {JOB_STATUS_ERROR, u"feil", true},
    {JOB_STATUS_OFFLINE, u"skriveren er frakoblet", true},
    {JOB_STATUS_PAPEROUT, u"tomt for papir", true},
    {JOB_STATUS_BLOCKED_DEVQ, u"blokkert", true},
    {JOB_STATUS_USER_INTERVENTION, u"trenger tilsyn", true},
    {JOB_STATUS_DELETING, u"slettes", true},
    {JOB_STATUS_DELETED, u"slettet", true},
    {JOB_STATUS_PAUSED, u"satt p\u00e5 pause", false},
    {JOB_STATUS_SPOOLING, u"legges i k\u00f8", false},
    {JOB_STATUS_PRINTING, u"skriver ut", false},
    {JOB_STATUS_RESTART, u"startes p\u00e5 nytt", false},
};

// Joins the words of the bits that are set, in table order: PRINTER_STATUS_PAPER_OUT with
// PRINTER_STATUS_TONER_LOW gives "tomt for papir, lite farge". Bits without a row are left out, so
// a status that is not zero can still give an empty text.
template <std::size_t N>
std::u16string StatusText(DWORD status, const StatusWord (&words)[N]) {
  std::u16string text;
  for (const StatusWord& word : words) {
    if ((status & word.bit) != 0) {
      text += (text.empty() ? u"" : u", ") + std::u16string(word.text);
    }
  }
  return text;
}

// One blocking bit is enough, whatever harmless bits are set beside it.
template <std::size_t N>
bool Blocks(DWORD status, const StatusWord (&words)[N]) {
  for (const StatusWord& word : words) {
    if (word.blocks && (status & word.bit) != 0) {
      return true;
    }
  }
  return false;
}

// Calls a spooler function that fills a buffer of the size it asks for.
template <typename Fill>
std::vector<BYTE> Filled(Fill&& fill) {
  // The first call has no buffer and serves to learn the size, so its result is ignored. An empty
  // vector tells the caller that the call failed, with the reason still to be read from
  // GetLastError.
  DWORD needed = 0;
  fill(nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  // The data can grow between two calls. If 400 bytes were asked for and 460 are needed by now,
  // the call fails with ERROR_INSUFFICIENT_BUFFER, the buffer becomes 460 and the call is made
  // again. Any other error ends the loop.
  while (!fill(buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return {};
    }
    buffer.resize(needed);
  }
  return buffer;
}

// Shared by QueueState and ListPrinterQueues, which both ask for level 2 and so get the same
// structure.
PrinterQueueState StateOf(const PRINTER_INFO_2W& info, const std::u16string& name) {
  DWORD status = info.Status;
  // A queue set to work offline carries this as an attribute, not in Status. Folding it into the
  // status bits lets the table give both the word and the verdict: a Status of 0 with the
  // attribute becomes "frakoblet" and not ready, while 0 without it becomes "klar" and ready.
  if ((info.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0) {
    status |= PRINTER_STATUS_OFFLINE;
  }
  const std::u16string words = StatusText(status, kPrinterStatus);
  return {name, words.empty() ? u"klar" : words, !Blocks(status, kPrinterStatus)};
}

PrinterHandle OpenQueue(const std::u16string& printer) {
  PrinterHandle handle;
  // OpenPrinterW takes a pointer to characters that are not const, hence the local copy.
  std::wstring name = ToWide(printer);
  if (!OpenPrinterW(name.data(), handle.put(), nullptr)) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" finnes ikke: " + LastErrorText());
  }
  return handle;
}

PrinterQueueState QueueState(HANDLE handle, const std::u16string& printer) {
  const std::vector<BYTE> info = Filled([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(handle, 2, buffer, size, needed);
  });
  if (info.empty()) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" kan ikke n\u00e5s: " + LastErrorText());
  }
  // The structure lies at the start of the buffer and its strings further on in it, so it is read
  // while info is still alive.
  return StateOf(*reinterpret_cast<const PRINTER_INFO_2W*>(info.data()), printer);
}

// A job that has been started is deleted unless it is known to be done, so that trying
// again never prints it twice.
class StartedJob {
 public:
  StartedJob(HANDLE printer, DWORD id) : printer_(printer), id_(id) {}
  ~StartedJob() {
    // Runs on every throw after the job was started, whether sending, closing or waiting failed.
    // The result of the deletion is not looked at, since a destructor has nobody to report it to.
    if (!done_) {
      SetJobW(printer_, id_, 0, nullptr, JOB_CONTROL_DELETE);
    }
  }
  // A copy would delete the same job when it went out of scope, even after the first had been
  // marked as done.
  StartedJob(const StartedJob&) = delete;
  StartedJob& operator=(const StartedJob&) = delete;
  DWORD Id() const { return id_; }
  void Done() { done_ = true; }

 private:
  HANDLE printer_;
  DWORD id_;
  bool done_ = false;
};

// The job's entry while it is in the printer's queue; nothing once it has left it. The
// texts the entry points to live as long as the buffer does.
std::optional<JOB_INFO_1W> FindJob(HANDLE handle, DWORD id, const std::u16string& printer,
                                   std::vector<BYTE>& buffer) {
  // The buffer belongs to the caller because the returned entry is a shallow copy: its pStatus
  // still points into these bytes.
  buffer = Filled([&](BYTE* place, DWORD size, DWORD* needed) {
    return GetJobW(handle, id, 1, place, size, needed);
  });
  if (!buffer.empty()) {
    return *reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  }
  // The spooler answers a job it no longer holds with ERROR_INVALID_PARAMETER; Wine's
  // spooler with ERROR_INVALID_HANDLE, while the printer's handle still answers.
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PARAMETER) {
    return std::nullopt;
  }
  if (error == ERROR_INVALID_HANDLE) {
    QueueState(handle, printer);  // fails when the printer's handle is what is invalid
    return std::nullopt;
  }
  // LastErrorText reads the thread's last error anew, so the value the branches above were decided
  // on is put back for the message.
  SetLastError(error);
  throw EPrintError(u"Utskriften til " + Quoted(printer) + u" kan ikke f\u00f8lges: " +
                    LastErrorText());
}

}  // namespace

void PrintToQueue(const std::u16string& printer, const std::u16string& title,
                  std::string_view bytes, std::chrono::seconds timeout) {
  // Taken before the queue is opened, so the time spent opening and sending counts against the
  // timeout. It is compared just in the polling loop below; a slow spooler call is not cut short.
  const Clock::time_point deadline = Clock::now() + timeout;
  const PrinterHandle handle = OpenQueue(printer);
  // Asked before StartDocPrinterW, so a refusal here leaves no job behind to delete.
  if (const PrinterQueueState state = QueueState(handle.get(), printer); !state.ready) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" tar ikke imot utskrift (" + state.state +
                      u"); ingenting er sendt");
  }
  // Both strings must outlive the StartDocPrinterW call, because DOC_INFO_1W holds bare pointers
  // to them.
  std::wstring documentName = ToWide(title);
  std::wstring dataType = L"RAW";
  DOC_INFO_1W document{};
  document.pDocName = documentName.data();
  document.pDatatype = dataType.data();
  const DWORD id = StartDocPrinterW(handle.get(), 1, reinterpret_cast<BYTE*>(&document));
  // Zero means that no job was started, so there is no StartedJob yet.
  if (id == 0) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" tok ikke imot jobben: " +
                      LastErrorText());
  }
  // Declared after handle and therefore destroyed before it: the deletion in the destructor needs
  // the printer's handle to be open still.
  StartedJob job(handle.get(), id);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // At most 65536 bytes go in one call: 150000 bytes are offered as 65536, 65536 and 18928 when
    // each call takes all it is given. The loop moves on by what was written, not by what was
    // offered.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - sent, 1 << 16));
    DWORD written = 0;
    // A call that succeeds without taking a byte counts as a failure, as the loop would otherwise
    // never end.
    if (!WritePrinter(handle.get(), const_cast<char*>(bytes.data() + sent), chunk, &written) ||
        written == 0) {
      // Kept before EndDocPrinter, which may set an error of its own and hide the one that
      // matters.
      const std::u16string error = LastErrorText();
      EndDocPrinter(handle.get());
      throw EPrintError(u"Utskriften til " + Quoted(printer) + u" kunne ikke sendes: " + error);
    }
    sent += written;
  }
  if (!EndDocPrinter(handle.get())) {
    throw EPrintError(u"Utskriften til " + Quoted(printer) + u" kunne ikke sendes: " +
                      LastErrorText());
  }
  // The job is done when it has left the queue, or when the queue keeps it as printed.
  for (;;) {
    std::vector<BYTE> buffer;
    const std::optional<JOB_INFO_1W> found = FindJob(handle.get(), job.Id(), printer, buffer);
    if (!found) {
      job.Done();
      return;
    }
    const JOB_INFO_1W& state = *found;
    // A status text set on the job itself is preferred to the words of the bits. It serves the
    // messages alone; the decisions below go by the bits.
    std::u16string text = state.pStatus != nullptr && *state.pStatus != L'\0'
                              ? FromWide(state.pStatus)
                              : StatusText(state.Status, kJobStatus);
    // A printed job counts as done just when no blocking bit is set beside it; with
    // JOB_STATUS_ERROR also set, it falls through to the failure below.
    if ((state.Status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) != 0 &&
        !Blocks(state.Status, kJobStatus)) {
      job.Done();
      return;
    }
    if (Blocks(state.Status, kJobStatus)) {
      throw EPrintError(u"Utskriften til " + Quoted(printer) + u" stoppet: " + text);
    }
    // The printer is asked in each round as well, since it can stop while the job's own bits show
    // nothing wrong.
    const PrinterQueueState now = QueueState(handle.get(), printer);
    if (!now.ready) {
      throw EPrintError(u"Skriveren " + Quoted(printer) + u" stoppet under utskriften (" +
                        now.state + u"); jobben er avbrutt");
    }
    // Tested after the job and the printer have been looked at, so a job that finished during the
    // last sleep is still reported as done, and even a timeout of zero gets one look.
    if (Clock::now() >= deadline) {
      throw EPrintError(u"Skriveren " + Quoted(printer) + u" skrev ikke ut innen " +
                        Seconds(timeout) + u" (" + (text.empty() ? now.state : text) +
                        u"); jobben er avbrutt");
    }
    // With 50 ms left the sleep is 50 ms, not 200, so the last look comes close to the deadline. A
    // negative rest returns at once.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - Clock::now()));
  }
}

// Opens the queue and reads its state without starting a job; a queue that cannot be opened or
// read throws EPrintError instead of giving a state.
PrinterQueueState ProbeQueue(const std::u16string& printer) {
  const PrinterHandle handle = OpenQueue(printer);
  return QueueState(handle.get(), printer);
}

std::vector<PrinterQueueState> ListPrinterQueues() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD count = 0;
  std::vector<BYTE> buffer;
  DWORD needed = 0;
  // Asks for the size alone; its result is ignored because the loop repeats the call with a
  // buffer.
  EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
  for (;;) {
    // Runs again with the new size when printers were added since the last call. With no printers
    // the size is 0, the call succeeds and the list comes out empty.
    buffer.resize(needed);
    if (EnumPrintersW(flags, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                      &count)) {
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      throw EPrintError(u"Skriverne kan ikke finnes: " + LastErrorText());
    }
  }
  std::vector<PrinterQueueState> queues;
  // The entries and the names they point to all lie in buffer, which must stay unchanged until the
  // loop is through.
  const auto* infos = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    queues.push_back(StateOf(infos[i], FromWide(infos[i].pPrinterName)));
  }
  return queues;
}

}  // namespace tandrel
