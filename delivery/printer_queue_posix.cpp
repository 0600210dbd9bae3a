// Printer queues of CUPS, through libcups. The scheduler is the one libcups finds: the
// CUPS_SERVER environment variable, the user's client.conf, else the system's.
#include <cups/cups.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "delivery/printer_queue.h"
#include "delivery/printer_queue_internal.h"
#include "platform/exceptions.h"
#include "platform/loaded_library.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"

// The functions of libcups this file calls.
// clang-format off
#define TANDREL_CUPS_FUNCTIONS(X) \
  X(cupsCancelJob2) \
  X(cupsCreateJob) \
  X(cupsDoRequest) \
  X(cupsEncryption) \
  X(cupsFinishDocument) \
  X(cupsLastError) \
  X(cupsLastErrorString) \
  X(cupsServer) \
  X(cupsStartDocument) \
  X(cupsWriteRequestData) \
  X(httpAssembleURIf) \
  X(httpClose) \
  X(httpConnect2) \
  X(ippAddInteger) \
  X(ippAddString) \
  X(ippAddStrings) \
  X(ippDelete) \
  X(ippFindAttribute) \
  X(ippFirstAttribute) \
  X(ippGetBoolean) \
  X(ippGetCount) \
  X(ippGetGroupTag) \
  X(ippGetInteger) \
  X(ippGetName) \
  X(ippGetString) \
  X(ippNewRequest) \
  X(ippNextAttribute) \
  X(ippPort)
// clang-format on

namespace tandrel {

namespace {

using Clock = std::chrono::steady_clock;
// libcups and the libraries it needs are loaded when a CUPS queue is first used, so that a
// run that prints to no queue does not pay for loading them at every start.
struct CupsLibrary {
  // Holds one pointer for each name in TANDREL_CUPS_FUNCTIONS, so a further libcups call must be
  // added to that list before it can be made through Cups().
  TANDREL_CUPS_FUNCTIONS(TANDREL_FUNCTION_POINTER)
};

// The library, loaded at the first call; fails with EPrintError when it is not installed.
const CupsLibrary& Cups() {
  return LoadedFunctions<CupsLibrary, EPrintError>(
      "libcups.so.2", u"CUPS-biblioteket",
      TANDREL_LOAD_FUNCTIONS(CupsLibrary, TANDREL_CUPS_FUNCTIONS));
}

// Cups() can throw inside this noexcept function, but a connection to close exists only after an
// earlier call has already loaded the library.
void CloseHttp(http_t* http) noexcept {
  Cups().httpClose(http);
}
void DeleteIpp(ipp_t* message) noexcept {
  Cups().ippDelete(message);
}

using HttpConnection = UniqueResource<http_t*, CloseHttp>;
using IppMessage = UniqueResource<ipp_t*, DeleteIpp>;

// The longest pause between two looks at a job, so a finished job is noticed about 200 ms late at
// most, plus the time the requests take.
constexpr std::chrono::milliseconds kPollInterval{200};

// QueueStates compares against these same names. An attribute that is not asked for here leaves
// its field in QueueState at the default.
const char* const kPrinterAttributes[] = {"printer-name", "printer-state", "printer-state-message",
                                          "printer-state-reasons", "printer-is-accepting-jobs"};
const char* const kJobAttributes[] = {"job-state", "job-state-message", "job-state-reasons"};

// The text belongs to the latest libcups operation on this thread, so it has to be read before
// another request is made.
std::u16string LastCupsError() {
  return Utf8ToUtf16(Cups().cupsLastErrorString());
}

HttpConnection ConnectToScheduler() {
  // The 1 asks for a blocking connection and 30000 is the limit in milliseconds for making it. The
  // caller owns the result, which closes itself.
  HttpConnection http(Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                          Cups().cupsEncryption(), 1, 30000, nullptr));
  if (!http) {
    throw EPrinterNotReady(u"Utskriftstjenesten CUPS p\u00e5 " +
                           Quoted(Utf8ToUtf16(Cups().cupsServer())) + u" svarer ikke: " +
                           LastCupsError());
  }
  return http;
}

std::string PrinterUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          Cups().ippPort(), "/printers/%s", name.c_str());
  return uri;
}

// The texts of an attribute's values joined by ", ", leaving out "none".
std::u16string JoinedText(ipp_attribute_t* attribute) {
  std::u16string text;
  // The null test lets QueryJob pass the result of ippFindAttribute straight on: an attribute that
  // was not found gives an empty text.
  for (int i = 0; attribute != nullptr && i < Cups().ippGetCount(attribute); ++i) {
    const char* value = Cups().ippGetString(attribute, i, nullptr);
    if (value == nullptr || *value == '\0' || std::string_view(value) == "none") {
      continue;
    }
    text += (text.empty() ? u"" : u", ") + Utf8ToUtf16(value);
  }
  return text;
}

// A reason of printer-state-reasons that keeps the printer from printing, with its text.
struct BlockingReason {
  std::string_view keyword;
  const char16_t* text;
};

constexpr BlockingReason kBlockingReasons[] = {
    {"media-empty", u"tomt for papir"},
    {"media-needed", u"tomt for papir"},
    {"media-jam", u"papirstopp"},
    {"door-open", u"dekselet er \u00e5pent"},
    {"cover-open", u"dekselet er \u00e5pent"},
    {"interlock-open", u"dekselet er \u00e5pent"},
    {"marker-supply-empty", u"tomt for farge"},
    {"toner-empty", u"tomt for farge"},
    {"output-area-full", u"utskuffen er full"},
    {"paused", u"satt p\u00e5 pause"},
    {"offline", u"frakoblet"},
    {"shutdown", u"sl\u00e5tt av"},
};

// The text of a reason that keeps the printer from printing; nothing for one that does not.
// A reason may end in "-error", "-warning" or "-report"; only the first two kinds count,
// and of them only the first.
std::optional<std::u16string> BlockingText(std::string_view reason) {
  // This comes before the table, so a warning never blocks even when its keyword is listed:
  // "media-empty-warning" gives nothing, while "media-empty" and "media-empty-error" both give
  // "tomt for papir".
  if (reason.ends_with("-warning") || reason.ends_with("-report")) {
    return std::nullopt;
  }
  const bool error = reason.ends_with("-error");
  if (error) {
    reason.remove_suffix(std::string_view("-error").size());
  }
  for (const BlockingReason& blocking : kBlockingReasons) {
    if (reason == blocking.keyword) {
      return blocking.text;
    }
  }
  // An error whose keyword is not in the table still blocks and is shown by its keyword:
  // "fuser-over-temp-error" gives "fuser-over-temp". Without the suffix an unknown keyword is
  // ignored.
  if (error) {
    return Utf8ToUtf16(reason);
  }
  return std::nullopt;
}

// The defaults describe an idle queue that takes jobs, and they stand for whatever the scheduler's
// answer leaves out.
struct QueueState {
  std::u16string name;
  ipp_pstate_t state = IPP_PSTATE_IDLE;
  bool accepting = true;
  std::u16string message;   // the printer's own text, else its state reasons
  std::u16string blocking;  // the reasons that keep it from printing, in Norwegian

  std::u16string Text() const {
    // Stopped and printing are named ahead of the blocking reasons, so "klar" and "ikke klar" are
    // used only for the other states, chosen by whether a reason blocks.
    std::u16string text = state == IPP_PSTATE_STOPPED      ? u"stoppet"
                          : state == IPP_PSTATE_PROCESSING ? u"skriver ut"
                          : blocking.empty()               ? u"klar"
                                                           : u"ikke klar";
    if (!accepting) {
      text += u", tar ikke imot jobber";
    }
    text = message.empty() ? text : text + u": " + message;
    // The reasons are added in brackets only when they say something new. With blocking "tomt for
    // papir" and the same message the text is "ikke klar: tomt for papir"; with the message "Load
    // tray" it is "ikke klar: Load tray (tomt for papir)".
    return blocking.empty() || blocking == message ? text : text + u" (" + blocking + u")";
  }
  // Whether the queue takes a job now: with the printer's reasons, also none of them stands in
  // the way.
  bool Ready(StatusPolicy status) const {
    // A queue that is printing counts as ready, since a new job waits its turn. kDontAsk sets
    // aside only the blocking reasons; a stopped queue or one that refuses jobs is not ready under
    // either policy.
    return accepting && state != IPP_PSTATE_STOPPED &&
           (status == StatusPolicy::kDontAsk || blocking.empty());
  }
};

// The texts of the reasons that keep the printer from printing, joined by ", ".
std::u16string BlockingReasons(ipp_attribute_t* attribute) {
  std::u16string text;
  for (int i = 0; i < Cups().ippGetCount(attribute); ++i) {
    const char* value = Cups().ippGetString(attribute, i, nullptr);
    if (value == nullptr) {
      continue;
    }
    // Several keywords share one text, so a text already present is left out: "media-empty" and
    // "media-needed" together give "tomt for papir" once.
    if (const auto reason = BlockingText(value);
        reason && text.find(*reason) == std::u16string::npos) {
      text += (text.empty() ? u"" : u", ") + *reason;
    }
  }
  return text;
}

// The printers described in a response, one group of attributes each.
std::vector<QueueState> QueueStates(ipp_t* response) {
  std::vector<QueueState> queues;
  std::u16string reasons;
  bool inPrinter = false;
  for (ipp_attribute_t* attribute = Cups().ippFirstAttribute(response); attribute != nullptr;
       attribute = Cups().ippNextAttribute(response)) {
    // An attribute of another group, or one without a name, which is how libcups separates groups,
    // ends the current printer. The next printer attribute then starts a new entry, which also
    // ensures that queues.back() exists below.
    if (Cups().ippGetGroupTag(attribute) != IPP_TAG_PRINTER ||
        Cups().ippGetName(attribute) == nullptr) {
      inPrinter = false;
      continue;
    }
    if (!inPrinter) {
      queues.emplace_back();
      inPrinter = true;
    }
    QueueState& queue = queues.back();
    const std::string_view name = Cups().ippGetName(attribute);
    if (name == "printer-name") {
      queue.name = Utf8ToUtf16(Cups().ippGetString(attribute, 0, nullptr));
    } else if (name == "printer-state") {
      queue.state = static_cast<ipp_pstate_t>(Cups().ippGetInteger(attribute, 0));
    } else if (name == "printer-is-accepting-jobs") {
      queue.accepting = Cups().ippGetBoolean(attribute, 0) != 0;
    } else if (name == "printer-state-message") {
      // The printer's own message wins whichever attribute comes first: a text here replaces one
      // taken from the reasons, an empty one leaves it, and the reasons fill the message only
      // while it is empty.
      if (std::u16string text = JoinedText(attribute); !text.empty()) {
        queue.message = text;
      }
    } else if (name == "printer-state-reasons") {
      queue.blocking = BlockingReasons(attribute);
      if (queue.message.empty()) {
        queue.message = queue.blocking.empty() ? JoinedText(attribute) : queue.blocking;
      }
    }
  }
  return queues;
}

// The queue's state; fails when it does not exist.
QueueState QueryQueue(http_t* http, const std::u16string& printer) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(Utf16ToUtf8(printer)).c_str());
  Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       std::size(kPrinterAttributes), nullptr, kPrinterAttributes);
  // cupsDoRequest frees the request whether or not it succeeds, so only the response needs an
  // owner.
  const IppMessage response(Cups().cupsDoRequest(http, request, "/"));
  // Tested ahead of the general failure below, so that a queue that does not exist gets a message
  // of its own.
  if (Cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" finnes ikke i CUPS p\u00e5 " +
                      Quoted(Utf8ToUtf16(Cups().cupsServer())));
  }
  std::vector<QueueState> states =
      response ? QueueStates(response.get()) : std::vector<QueueState>{};
  // Statuses up to IPP_STATUS_OK_CONFLICTING are successes, some with remarks; anything above
  // counts as a failure, as does an answer that describes no printer.
  if (Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING || states.empty()) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" kan ikke n\u00e5s: " + LastCupsError());
  }
  // The result carries the name the caller used, not the one the scheduler reports.
  states.front().name = printer;
  return states.front();
}

struct JobState {
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::u16string text;  // the job's own message, else its state reasons
};

// A job is found by its queue's URI and its number together. If the answer holds no job-state, the
// state stays pending and PrintToQueue goes on waiting.
JobState QueryJob(http_t* http, const std::u16string& printer, int job) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(Utf16ToUtf8(printer)).c_str());
  Cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       std::size(kJobAttributes), nullptr, kJobAttributes);
  const IppMessage response(Cups().cupsDoRequest(http, request, "/"));
  if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    throw EPrintError(u"Utskriften til " + Quoted(printer) + u" kan ikke f\u00f8lges: " +
                      LastCupsError());
  }
  JobState state;
  if (ipp_attribute_t* attribute =
          Cups().ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)) {
    state.state = static_cast<ipp_jstate_t>(Cups().ippGetInteger(attribute, 0));
  }
  state.text =
      JoinedText(Cups().ippFindAttribute(response.get(), "job-state-message", IPP_TAG_TEXT));
  if (state.text.empty()) {
    state.text =
        JoinedText(Cups().ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD));
  }
  return state;
}

// A job that has been created is cancelled unless it is known to be done, so that trying
// again never prints it twice.
class CreatedJob {
 public:
  // The connection is borrowed, not owned: it must outlive this object, because the destructor
  // sends the cancel request over it.
  CreatedJob(http_t* http, std::string printer, int id)
      : http_(http), printer_(std::move(printer)), id_(id) {}
  // Runs for each exception thrown after the job was created, which is what makes "jobben er
  // avbrutt" in the messages of PrintToQueue come about. The outcome of the cancelling itself is
  // not looked at.
  ~CreatedJob() {
    if (!done_) {
      Cups().cupsCancelJob2(http_, printer_.c_str(), id_, 0);
    }
  }
  // A copy would cancel the same job a second time, or cancel one that the other copy knows to be
  // done.
  CreatedJob(const CreatedJob&) = delete;
  CreatedJob& operator=(const CreatedJob&) = delete;
  int Id() const { return id_; }
  void Done() { done_ = true; }

 private:
  http_t* http_;
  std::string printer_;
  int id_;
  bool done_ = false;
};

}  // namespace

void PrintToQueue(const std::u16string& printer, const std::u16string& title,
                  std::string_view bytes, std::chrono::seconds timeout, StatusPolicy status) {
  // Counted from before the connection is made, but compared only in the waiting loop, so the job
  // is looked at once even with a timeout of zero.
  const Clock::time_point deadline = Clock::now() + timeout;
  const HttpConnection http = ConnectToScheduler();
  const QueueState queue = QueryQueue(http.get(), printer);
  // Asked before any job is created, so a refusal here leaves nothing in the queue to cancel.
  if (!queue.Ready(status)) {
    throw EPrinterNotReady(u"Skriveren " + Quoted(printer) + u" tar ikke imot utskrift (" +
                           queue.Text() + u"); ingenting er sendt");
  }
  const std::string name = Utf16ToUtf8(printer);
  const std::string jobTitle = Utf16ToUtf8(title);
  const int id = Cups().cupsCreateJob(http.get(), name.c_str(), jobTitle.c_str(), 0, nullptr);
  // Zero is libcups's sign that no job was made, so CreatedJob takes over only after this test.
  if (id == 0) {
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" tok ikke imot jobben: " +
                      LastCupsError());
  }
  CreatedJob job(http.get(), name, id);
  // Raw: the scheduler hands the bytes to the printer as they are, through no filter.
  bool sent = Cups().cupsStartDocument(http.get(), name.c_str(), id, jobTitle.c_str(),
                                       CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
  // Sends at most 65536 bytes at a time and stops at the first refused chunk: 150000 bytes go as
  // 65536, 65536 and 18928. Empty input sends no chunk.
  for (std::size_t at = 0; sent && at < bytes.size(); at += 1 << 16) {
    const std::string_view chunk = bytes.substr(at, 1 << 16);
    sent =
        Cups().cupsWriteRequestData(http.get(), chunk.data(), chunk.size()) == HTTP_STATUS_CONTINUE;
  }
  // cupsFinishDocument stands first in the condition so that it is called even when sending
  // failed; sent is looked at only after it.
  if (Cups().cupsFinishDocument(http.get(), name.c_str()) > IPP_STATUS_OK_CONFLICTING || !sent) {
    throw EPrintError(u"Utskriften til " + Quoted(printer) + u" kunne ikke sendes: " +
                      LastCupsError());
  }
  for (;;) {
    const JobState state = QueryJob(http.get(), printer, job.Id());
    // Must come before the next test, since IPP numbers completed as 9, above stopped (6),
    // cancelled (7) and aborted (8). Only here is the job marked done and so spared from
    // cancelling.
    if (state.state == IPP_JSTATE_COMPLETED) {
      job.Done();
      return;
    }
    if (state.state >= IPP_JSTATE_STOPPED) {
      throw EPrintError(u"Utskriften til " + Quoted(printer) + u" stoppet: " +
                        (state.text.empty() ? queue.Text() : state.text));
    }
    const QueueState now = QueryQueue(http.get(), printer);
    // Only a stopped queue ends the wait early. A printer that merely reports a reason such as
    // empty paper may still recover, so the job waits until the deadline.
    if (now.state == IPP_PSTATE_STOPPED) {
      throw EPrintError(u"Skriveren " + Quoted(printer) + u" stoppet under utskriften (" +
                        now.Text() + u"); jobben er avbrutt");
    }
    // Comes after the job's state was read, so a job found completed after the deadline still
    // counts as printed.
    if (Clock::now() >= deadline) {
      throw EPrintError(u"Skriveren " + Quoted(printer) + u" skrev ikke ut innen " +
                        Seconds(timeout) + u" (" + now.Text() + u"); jobben er avbrutt");
    }
    // Sleeps no longer than the time left: with 150 ms to go it sleeps 150 ms, not 200. If the
    // deadline has just passed, the duration is negative and sleep_for returns at once.
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - Clock::now()));
  }
}

PrinterQueueState ProbeQueue(const std::u16string& printer) {
  const HttpConnection http = ConnectToScheduler();
  const QueueState queue = QueryQueue(http.get(), printer);
  // Readiness is judged with the printer's reasons included, so a queue reported as not ready here
  // may still take a job printed with kDontAsk.
  return {queue.name, queue.Text(), queue.Ready(StatusPolicy::kAsk)};
}

std::vector<PrinterQueueState> ListPrinterQueues() {
  const HttpConnection http = ConnectToScheduler();
  ipp_t* request = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       std::size(kPrinterAttributes), nullptr, kPrinterAttributes);
  const IppMessage response(Cups().cupsDoRequest(http.get(), request, "/"));
  // Has to precede the failure test, which this status would also meet: a scheduler without queues
  // gives an empty list, not an exception.
  if (Cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
    return {};  // no printers at all
  }
  if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    throw EPrintError(u"Utskriftstjenesten CUPS p\u00e5 " +
                      Quoted(Utf8ToUtf16(Cups().cupsServer())) + u" svarer ikke: " +
                      LastCupsError());
  }
  std::vector<PrinterQueueState> queues;
  // The names here are the scheduler's own, in the order of its answer.
  for (const QueueState& queue : QueueStates(response.get())) {
    queues.push_back({queue.name, queue.Text(), queue.Ready(StatusPolicy::kAsk)});
  }
  return queues;
}

}  // namespace tandrel
