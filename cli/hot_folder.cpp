#include "cli/hot_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/folder_watch.h"
#include "platform/system_error.h"
#include "platform/text_case.h"
#include "platform/text_file.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

using Clock = std::chrono::steady_clock;

// A look at the whole folder this often, for the changes a network share does not report.
constexpr auto kLookInterval = std::chrono::seconds(5);
// While files keep arriving, a group smaller than a whole one waits this long after the last
// arrival for more, so that a burst is made durable with few flushes.
constexpr auto kGatherTime = std::chrono::milliseconds(30);
constexpr char16_t kReasonSuffix[] = u".feil.txt";

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

// The pause before a data file held in place is tried again.
constexpr auto kRetryInterval = std::chrono::seconds(2);

bool IsDataFile(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".xml";
#ifdef _WIN32
  // Windows opens "ordre.xml." and "ordre.xml " as "ordre.xml": such a name is one too.
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) {
    name.remove_suffix(1);
  }
#endif
  return name.size() >= kExtension.size() &&
         SameTextIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/' || folder.back() == kSeparator) {
    return folder + name;
  }
  return folder + kSeparator + name;
}

// The name with the suffix, its start cut and a short hash of the whole put in its place
// when it would be longer than the file system takes.
std::u16string FitName(const std::u16string& stem, const std::u16string& suffix) {
  std::u16string name = stem + suffix;
  if (NameLength(name) <= kMaxNameLength) {
    return name;
  }
  char hash[16];
  std::snprintf(hash, sizeof hash, "~%08zx", std::hash<std::u16string>{}(name)&0xFFFFFFFFu);
  const std::u16string tail = Utf8ToUtf16(hash) + suffix;
  std::u16string kept = stem;
  while (!kept.empty() && NameLength(kept + tail) > kMaxNameLength) {
    kept.pop_back();
  }
  // Not half a surrogate pair.
  if (!kept.empty() && kept.back() >= 0xD800 && kept.back() < 0xDC00) {
    kept.pop_back();
  }
  return kept + tail;
}

// The n-th name tried for a file in the done or failed folder: its own, then "ordre-2.xml".
std::u16string NumberedName(const std::u16string& name, std::size_t n) {
  if (n == 1) {
    return FitName(name, u"");
  }
  const std::size_t dot = name.rfind(u'.');
  const std::size_t stemEnd = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
  return FitName(name.substr(0, stemEnd) + u"-" + DecimalText(n), name.substr(stemEnd));
}

// The same for a path: the number goes into its last name.
std::u16string NumberedPath(const std::u16string& path, std::size_t n) {
  const std::u16string folder = ExtractFilePath(path);
  return folder + NumberedName(path.substr(folder.size()), n);
}

// Control characters, and bytes of a name that are not UTF-8, as \xNN.
void AppendShown(std::u16string& shown, std::u16string_view text, std::size_t at) {
  const char16_t c = text[at];
  const bool afterHigh = at > 0 && text[at - 1] >= 0xD800 && text[at - 1] < 0xDC00;
  if (c < 0x20 || c == 0x7F || (c >= 0xDC80 && c <= 0xDCFF && !afterHigh)) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c & 0xFF));
    shown += Utf8ToUtf16(escaped);
  } else {
    shown += c;
  }
}

// A name as the log and the reasons show it: on one line, whatever it holds.
std::u16string Shown(std::u16string_view name) {
  std::u16string shown;
  for (std::size_t at = 0; at < name.size(); ++at) {
    AppendShown(shown, name, at);
  }
  return shown;
}

// Where a file of a folder is, as a reason names it: the folder made full, the name shown
// as it is (on Windows under the \\?\ prefix when the system would read it otherwise, as
// a reserved name such as aux.xml or one with trailing dots).
std::u16string ShownPath(const std::u16string& folder, const std::u16string& name) {
  std::u16string path = Join(ExpandFileName(folder), Shown(name));
#ifdef _WIN32
  if (ExpandFileName(path) != path) {
    path = u"\\\\?\\" + path;
  }
#endif
  return path;
}

// A message of several lines on one line of the log.
std::u16string OneLine(const std::u16string& text) {
  std::u16string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c == u'\r') {
      continue;
    }
    if (c == u'\n') {
      if (!line.empty() && line.back() != u' ') {
        line += u' ';
      }
      continue;
    }
    AppendShown(line, text, at);
  }
  while (!line.empty() && line.back() == u' ') {
    line.pop_back();
  }
  return line;
}

void MakeFolder(const std::u16string& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder), error);
  if (error && !DirectoryExists(folder)) {
    throw EInOutError(u"Kan ikke lage mappen \u00ab" + folder + u"\u00bb. " +
                      SysErrorMessage(static_cast<unsigned long>(error.value())));
  }
}

std::unique_ptr<FolderHandle> OpenMadeFolder(const std::u16string& folder) {
  MakeFolder(folder);
  return std::make_unique<FolderHandle>(folder);
}

// Whether a printer file's fault is one of where it goes, which can take it later: the
// printer cannot print now, the disk is full, or the folder is missing or takes no file.
bool DestinationNotReady(const RunFailure& failure, const std::u16string& printerPath) {
  try {
    failure.Rethrow();
  } catch (const EPrinterNotReady&) {
    return true;
  } catch (const EWriteError&) {
    return true;
  } catch (const EInOutError&) {
#ifdef _WIN32
    const std::size_t cut = printerPath.find_last_of(u"\\/");
#else
    const std::size_t cut = printerPath.find_last_of(u'/');
#endif
    const std::u16string folder =
        cut == std::u16string::npos ? u"." : printerPath.substr(0, cut + 1);
    return !printerPath.empty() && !FolderTakesFiles(folder);
  } catch (...) {
  }
  return false;
}

// The user's text of a file operation's failure.
std::u16string ReasonText(const EInOutError& error) {
  if (const auto* folderError = dynamic_cast<const EFolderError*>(&error)) {
    return FolderErrorText(*folderError);
  }
  return error.Message();
}

class HotFolder {
 public:
  HotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
            HotFolderDestination& destination, const RunFailureText& failureText,
            CommandLineOutput& output, const StopRequest& stop)
      : settings_(settings),
        pipeline_(pipeline),
        destination_(destination),
        failureText_(failureText),
        output_(output),
        stop_(stop),
        templateStamp_(StampOf(settings.templatePath)),
        settingsStamp_(StampOf(settings.settingsPath)) {}

  int Run() {
    if (!DirectoryExists(settings_.folder)) {
      output_.Err(settings_.name + u"Mappen \u00ab" + settings_.folder +
                  u"\u00bb finnes ikke; den lages ikke. Lag den, eller rett navnet.\n");
      return 2;
    }
    try {
      OpenFolders();
    } catch (const ELinkedFolder& error) {
      output_.Err(settings_.name + FolderErrorText(error) + u"\n");
      return 2;
    }
    // Watching begins before the first look, so that no file slips in between.
    FolderWatch watch(settings_.folder, stop_);
    Log(u"Startet: mappe \u00ab" + settings_.folder + u"\u00bb, mal \u00ab" +
        settings_.templatePath + u"\u00bb, til " + settings_.destination +
        (settings_.strict ? u" (streng)" : u" (--lenient)"));
    Look(Clock::now());
    auto lastLook = Clock::now();
    const auto tick = std::clamp(settings_.settle / 4, std::chrono::milliseconds(20),
                                 std::chrono::milliseconds(500));
    while (!watch.StopRequested()) {
      ReloadWhenChanged();
      Advance(Clock::now());
      if (!ready_.empty() && prepared_) {
        // What has arrived meanwhile joins the group, rather than making a group of its own.
        if (Take(watch.Wait(std::chrono::milliseconds(0)))) {
          WaitForFolder(watch);
          continue;
        }
      }
      const auto sinceArrival = Clock::now() - lastArrival_;
      if (!ready_.empty() && prepared_ &&
          (ready_.size() >= destination_.GroupSize() || sinceArrival >= kGatherTime)) {
        RunGroup(watch);
        continue;
      }
      const bool polling = !settling_.empty() || !ready_.empty() || !held_.empty() ||
                           (!FolderWatch::ReportsClosing() && !writing_.empty());
      const auto untilLook = std::chrono::duration_cast<std::chrono::milliseconds>(
          lastLook + kLookInterval - Clock::now());
      auto timeout = polling ? std::min(tick, untilLook) : untilLook;
      if (!ready_.empty() && prepared_) {
        timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kGatherTime - sinceArrival);
      }
      timeout = std::max(std::chrono::milliseconds(0), timeout);
      const FolderChanges changes = watch.Wait(timeout);
      if (Take(changes)) {
        WaitForFolder(watch);
        lastLook = Clock::now();
        continue;
      }
      if (changes.lost || Clock::now() - lastLook >= kLookInterval) {
        if (!DirectoryExists(settings_.folder)) {
          WaitForFolder(watch);
        }
        Look(Clock::now());
        lastLook = Clock::now();
      }
    }
    Log(u"Stoppet: mappe \u00ab" + settings_.folder + u"\u00bb");
    return 0;
  }

 private:
  struct Settling {
    EntryStamp stamp;
    Clock::time_point since;
  };
  // A data file whose printer file was made (or job sent), but which could not be moved to
  // the done folder: as long as it stays as it was, a later try only moves it.
  struct Served {
    EntryStamp stamp;
    std::u16string printerOf;
  };
  struct Held {
    std::u16string reason;
    Clock::time_point retry;
    std::optional<Served> served;
  };

  void Log(const std::u16string& line) {
    output_.Out(TimeNow() + u" " + settings_.name + line + u"\n");
  }

  void OpenFolders() {
    // The watched folder is named by the user, a link or not; the folders it moves into are
    // opened as they are.
    watched_ = std::make_unique<FolderHandle>(settings_.folder, true);
    done_ = OpenMadeFolder(settings_.done);
    failed_ = OpenMadeFolder(settings_.failed);
  }

  // The watched folder was deleted or moved away: what was known of it goes, and the
  // watcher waits, with one line in the log, until the folder is there again.
  void WaitForFolder(FolderWatch& watch) {
    ready_.clear();
    writing_.clear();
    settling_.clear();
    held_.clear();
    opened_.clear();
    Log(u"Mappen \u00ab" + settings_.folder + u"\u00bb er borte; venter til den finnes igjen");
    std::u16string said;
    while (!watch.StopRequested()) {
      if (DirectoryExists(settings_.folder) && watch.Rewatch()) {
        try {
          OpenFolders();
          Log(u"Mappen \u00ab" + settings_.folder + u"\u00bb finnes igjen; overv\u00e5ker den");
          Look(Clock::now());
          return;
        } catch (const EInOutError& error) {
          // Made again, but not yet as it can be served (its owner or rights not yet set,
          // a link where its done folder goes): the watcher waits for that too, with one
          // line for each new reason.
          if (const std::u16string reason = ReasonText(error); reason != said) {
            said = reason;
            Log(u"Mappen \u00ab" + settings_.folder + u"\u00bb finnes igjen, men venter: " +
                OneLine(reason));
          }
        }
      }
      watch.Wait(std::chrono::milliseconds(200));
    }
  }

  std::u16string PathOf(const std::u16string& name) const { return Join(settings_.folder, name); }

  bool Known(const std::u16string& name) const {
    return ready_.contains(name) || writing_.contains(name) || settling_.contains(name) ||
           held_.contains(name);
  }

  void Settle(const std::u16string& name, Clock::time_point now) {
    ready_.erase(name);
    writing_.erase(name);
    held_.erase(name);
    if (auto stamp = StampOfEntry(PathOf(name))) {
      settling_.insert_or_assign(name, Settling{*stamp, now});
    } else {
      settling_.erase(name);
    }
  }

  // The data files in the folder: those not known yet settle; those gone are forgotten.
  void Look(Clock::time_point now) {
    std::set<std::u16string> present;
    for (auto& name : EntryNames(settings_.folder)) {
      if (IsDataFile(name)) {
        present.insert(std::move(name));
      }
    }
    std::erase_if(ready_, [&](const auto& name) { return !present.contains(name); });
    std::erase_if(writing_, [&](const auto& name) { return !present.contains(name); });
    std::erase_if(settling_, [&](const auto& entry) { return !present.contains(entry.first); });
    std::erase_if(held_, [&](const auto& entry) { return !present.contains(entry.first); });
    for (const auto& name : present) {
      if (!Known(name)) {
        Settle(name, now);
      }
    }
  }

  // Takes what the watch reported; true when the watched folder itself has gone.
  bool Take(const FolderChanges& changes) {
    if (changes.gone) {
      return true;
    }
    const auto now = Clock::now();
    if (changes.lost) {
      // The closing of a file being written may be among what was lost: such a file settles.
      for (const auto& name : writing_) {
        settling_.insert_or_assign(name, Settling{{}, now});
      }
      writing_.clear();
      opened_.clear();
    }
    for (const auto& [name, event] : changes.events) {
      if (!IsDataFile(name)) {
        continue;
      }
      switch (event) {
        case EntryEvent::kMovedIn:
          // A rename brings a whole file at once.
          lastArrival_ = now;
          writing_.erase(name);
          settling_.erase(name);
          held_.erase(name);
          opened_.erase(name);
          ready_.insert(name);
          break;
        case EntryEvent::kOpened:
          ++opened_[name];
          // A writer that opens the file again to finish it keeps it from being taken.
          if (settling_.erase(name) > 0) {
            writing_.insert(name);
          }
          break;
        case EntryEvent::kClosed:
          if (auto open = opened_.find(name); open != opened_.end() && --open->second <= 0) {
            opened_.erase(open);
          }
          if (!opened_.contains(name) && writing_.contains(name)) {
            // The last close starts the settle time.
            Settle(name, now);
          }
          break;
        case EntryEvent::kMade:
          if (opened_.contains(name) || !FolderWatch::ReportsClosing()) {
            ready_.erase(name);
            settling_.erase(name);
            held_.erase(name);
            writing_.insert(name);
          } else {
            // Made without being opened (a link, a hard link) or changed: it settles.
            Settle(name, now);
          }
          break;
      }
    }
    return false;
  }

  // Files that have stood still for the settle time, or (where closing is not reported)
  // that no program has open any more, are ready; files held whose time has come are
  // tried again.
  void Advance(Clock::time_point now) {
    for (auto entry = settling_.begin(); entry != settling_.end();) {
      const std::u16string path = PathOf(entry->first);
      const auto stamp = StampOfEntry(path);
      if (!stamp) {
        entry = settling_.erase(entry);
      } else if (*stamp != entry->second.stamp) {
        entry->second = {*stamp, now};
        ++entry;
      } else if (now - entry->second.since >= settings_.settle && FileFreeOfWriters(path)) {
        ready_.insert(entry->first);
        entry = settling_.erase(entry);
      } else {
        ++entry;
      }
    }
    for (const auto& [name, held] : held_) {
      if (now >= held.retry) {
        ready_.insert(name);
      }
    }
    if (FolderWatch::ReportsClosing()) {
      return;
    }
    for (auto name = writing_.begin(); name != writing_.end();) {
      const std::u16string path = PathOf(*name);
      const auto stamp = StampOfEntry(path);
      if (!stamp) {
        name = writing_.erase(name);
      } else if (FileFreeOfWriters(path)) {
        settling_.insert_or_assign(*name, Settling{*stamp, now});
        name = writing_.erase(name);
      } else {
        ++name;
      }
    }
  }

  void ReloadWhenChanged() {
    auto templateStamp = StampOf(settings_.templatePath);
    auto settingsStamp = StampOf(settings_.settingsPath);
    if (templateStamp == templateStamp_ && settingsStamp == settingsStamp_) {
      return;
    }
    templateStamp_ = templateStamp;
    settingsStamp_ = settingsStamp;
    if (auto failure = pipeline_.Prepare(settings_.templatePath)) {
      // The data files wait until the template or the settings change again.
      prepared_ = false;
      output_.Err(TimeNow() + u" " + settings_.name + OneLine(failureText_(*failure, u"", u"")) +
                  u"\n");
    } else {
      prepared_ = true;
    }
  }

  struct Handled {
    std::u16string name;
    std::vector<std::u16string> warnings;
    std::optional<RunFailure> failure;
    std::optional<std::u16string> ownFailure;  // the watcher's own reason, not a run's
    std::u16string target;                     // its name in the failed folder
    // The path its printer file is named after: its own, or a numbered one ("x-2.xml")
    // while the printer file of an earlier data file of that name still stands.
    std::u16string printerOf;
    // The data file as it was when it was run.
    EntryStamp stamp;
    // Its printer file was made by an earlier try: it is only moved.
    bool servedBefore = false;
  };

  Handled RunOne(const std::u16string& name, const EntryStamp& stamp) {
    const std::u16string path = PathOf(name);
    if (HoldsInvalidBytes(name)) {
      return {name,
              {},
              std::nullopt,
              u"Filnavnet er ikke gyldig UTF-8 (bytene vises som \\xNN); filen er ikke lest.",
              {},
              path,
              stamp,
              false};
    }
    std::u16string printerOf = path;
    const SinkOpener openSink = [&] {
      printerOf = FreePrinterFileOf(path);
      return destination_.Open(printerOf);
    };
    RunOutcome outcome = pipeline_.Run(path, &openSink);
    const bool templatesOwnBracket =
        outcome.filled.unclosed && outcome.filled.unclosed->inValueOf.empty();
    if (outcome.failure && outcome.failure->input == RunInput::kTemplate && !templatesOwnBracket) {
      // What goes wrong while filling the template comes of the data file's values, unless
      // a "[" of the template's own text is left open, which refuses every data file.
      outcome.failure->input = RunInput::kData;
    }
    return {name,
            std::move(outcome.warnings),
            std::move(outcome.failure),
            std::nullopt,
            {},
            std::move(printerOf),
            stamp,
            false};
  }

  // The path a data file's printer file is named after: its own, unless the printer file of
  // an earlier data file of the run by that name still stands (or is about to); then the
  // first numbered one whose printer file is free. A printer path without {navn} is the
  // one file all write, as asked.
  std::u16string FreePrinterFileOf(const std::u16string& path) {
    const std::u16string own = destination_.Name(path);
    const bool oneFile = destination_.Name(PathOf(u"a.xml")) == destination_.Name(PathOf(u"b.xml"));
    if (own.empty() || oneFile) {
      return path;
    }
    std::u16string chosen = path;
    // Each printer file's comparable path is formed once: forming it asks the system for the
    // working folder.
    std::u16string comparable = ComparableFilePath(own);
    const bool taken = givenPrinterFiles_.contains(comparable) &&
                       (pendingPrinterFiles_.contains(comparable) || FileExists(own));
    for (std::size_t n = 2; taken; ++n) {
      chosen = NumberedPath(path, n);
      const std::u16string printerFile = destination_.Name(chosen);
      comparable = ComparableFilePath(printerFile);
      if (!pendingPrinterFiles_.contains(comparable) && !FileExists(printerFile) &&
          !DirectoryExists(printerFile)) {
        break;
      }
    }
    givenPrinterFiles_.insert(comparable);
    pendingPrinterFiles_.insert(std::move(comparable));
    return chosen;
  }

  // A watcher that runs for months gives out a printer file name for every order; one whose
  // file has been taken away takes no later name, so the names are looked over whenever
  // they have doubled, and those gone are forgotten. The names kept are then bounded by the
  // printer files that still stand.
  void ForgetPrinterFilesGone() {
    if (givenPrinterFiles_.size() < forgetAt_) {
      return;
    }
    std::erase_if(givenPrinterFiles_, [](const std::u16string& file) { return !FileExists(file); });
    forgetAt_ = std::max(kForgetAtLeast, 2 * givenPrinterFiles_.size());
  }

  // Runs the first ready files, lets the destination make them durable, then moves each
  // data file to where it ends and makes the moves durable. A stop request ends the group
  // after the file in hand.
  void RunGroup(const FolderWatch& watch) {
    std::vector<Handled> group;
    while (!ready_.empty() && group.size() < destination_.GroupSize() && !watch.StopRequested()) {
      const std::u16string name = ready_.extract(ready_.begin()).value();
      const std::optional<EntryStamp> stamp = StampOfEntry(PathOf(name));
      if (!stamp) {
        held_.erase(name);
        continue;
      }
      if (const auto held = held_.find(name);
          held != held_.end() && held->second.served && held->second.served->stamp == *stamp) {
        // Made already: making it again would print its label twice.
        group.push_back(Handled{name,
                                {},
                                std::nullopt,
                                std::nullopt,
                                {},
                                held->second.served->printerOf,
                                *stamp,
                                true});
        continue;
      }
      group.push_back(RunOne(name, *stamp));
    }
    const std::vector<std::exception_ptr> placed = destination_.Finish();
    pendingPrinterFiles_.clear();
    ForgetPrinterFilesGone();
    bool movedToDone = false;
    bool movedToFailed = false;
    std::size_t next = 0;
    for (auto& handled : group) {
      const std::u16string path = PathOf(handled.name);
      // Each data file that ran whole handed its printer file over, in order.
      if (!handled.failure && !handled.ownFailure && !handled.servedBefore &&
          next < placed.size()) {
        if (const std::exception_ptr failed = placed[next++]) {
          handled.failure = RunFailure{RunInput::kPrinter, failed};
        }
      }
      if (handled.failure && handled.failure->input == RunInput::kPrinter &&
          DestinationNotReady(*handled.failure, destination_.Name(handled.printerOf))) {
        Hold(handled.name, failureText_(*handled.failure, handled.printerOf,
                                        ShownPath(settings_.folder, handled.name)));
        continue;
      }
      // As a single run: no warnings about a printer file that was not made.
      if (!settings_.quiet && !handled.failure && !handled.ownFailure) {
        for (const auto& warning : handled.warnings) {
          output_.Err(settings_.name + Shown(handled.name) + u": Advarsel: " + warning + u"\n");
        }
      }
      try {
        if (handled.failure || handled.ownFailure) {
          if (End(handled.name, Present(failed_, settings_.failed), &handled)) {
            movedToFailed = true;
            Log(Shown(handled.name) + u": Feilet: " + OneLine(ReasonFor(handled)));
          }
        } else if (End(handled.name, Present(done_, settings_.done), nullptr)) {
          movedToDone = true;
          const std::u16string printerFile = destination_.Name(handled.printerOf);
          const std::u16string stood =
              handled.printerOf == path ? std::u16string() : destination_.Name(path);
          Log(Shown(handled.name) + u": " + destination_.SuccessMessage() +
              (printerFile.empty() ? u"" : u" (" + Shown(printerFile) + u")") +
              (stood.empty() ? u""
                             : u"; \u00ab" + Shown(stood) +
                                   u"\u00bb fra en tidligere fil med samme navn st\u00e5r der "
                                   u"fortsatt"));
        }
      } catch (const EInOutError& error) {
        // The data file cannot be moved, or its reason cannot be written: it stays, and is
        // tried again; one that was served is then only moved.
        std::optional<Served> served;
        if (!handled.failure && !handled.ownFailure) {
          served = Served{handled.stamp, handled.printerOf};
        }
        Hold(handled.name, ReasonText(error), std::move(served));
      }
    }
    SyncMoves(movedToDone, movedToFailed);
  }

  // The text of a data file's refusal, naming it where it is about to be.
  std::u16string ReasonFor(const Handled& handled) const {
    if (handled.ownFailure) {
      return *handled.ownFailure + u"\nxml: " + ShownPath(settings_.failed, handled.target) + u"\n";
    }
    const std::u16string nowAt = ShownPath(settings_.failed, handled.target);
    std::u16string text = failureText_(*handled.failure, handled.printerOf, nowAt);
    if (handled.failure->input != RunInput::kData) {
      // The reason names the printer file: it names the data file as well.
      text += u"xml: " + nowAt + u"\n";
    }
    return text;
  }

  void Hold(const std::u16string& name, const std::u16string& reason,
            std::optional<Served> served = std::nullopt) {
    held_.insert_or_assign(name, Held{reason, Clock::now() + kRetryInterval, std::move(served)});
    // One line for each new reason, not one for each try.
    if (const auto [said, added] = heldReasons_.try_emplace(name, reason);
        added || said->second != reason) {
      said->second = reason;
      Log(Shown(name) + u": Venter: " + OneLine(reason));
    }
  }

  // The done or failed folder, made and opened again when it was deleted while the watcher
  // runs (never followed when a link stands in its place: that fails, and the data file is
  // held with that reason).
  const FolderHandle& Present(std::unique_ptr<FolderHandle>& folder, const std::u16string& path) {
    if (folder->Gone()) {
      folder = OpenMadeFolder(path);
    }
    return *folder;
  }

  // One flush of each folder a group's moves touched: the folder moved into first, so that
  // a power loss in between can leave a data file in both, never in neither.
  void SyncMoves(bool movedToDone, bool movedToFailed) const {
    if (movedToDone) {
      done_->SyncNames();
    }
    if (movedToFailed) {
      failed_->SyncNames();
    }
    if (movedToDone || movedToFailed) {
      watched_->SyncNames();
    }
  }

  // Moves a data file into the folder under its own name or the first numbered one that is
  // free, with the reason beside it when it failed; nothing there is replaced. False, with
  // a line in the log, when the data file has gone from the watched folder meanwhile.
  bool End(const std::u16string& name, const FolderHandle& folder, Handled* refused) {
    for (std::size_t n = 1;; ++n) {
      const std::u16string target = NumberedName(name, n);
      // A refused file's reason is written before it moves, so a name taken there is passed
      // over first; a served file's move itself refuses a name that is taken.
      if (refused != nullptr && folder.Holds(target)) {
        continue;
      }
      // The reason first: a data file in the failed folder always has its reason beside it.
      std::u16string reasonName;
      if (refused != nullptr) {
        refused->target = target;
        reasonName = FitName(target, kReasonSuffix);
        folder.WriteFile(reasonName, Utf16ToUtf8(ReasonFor(*refused)));
      }
      try {
        if (MoveWithoutReplacing(*watched_, name, folder, target)) {
          held_.erase(name);
          heldReasons_.erase(name);
          return true;
        }
      } catch (const EInOutError&) {
        if (!reasonName.empty()) {
          folder.Remove(reasonName);
        }
        if (!StampOfEntry(PathOf(name))) {
          Log(Shown(name) + u": Borte fra mappen f\u00f8r den ble flyttet");
          held_.erase(name);
          heldReasons_.erase(name);
          return false;
        }
        // A system that refuses a move onto a folder of that name otherwise than as taken
        // (Windows): the name is passed over all the same.
        if (refused == nullptr && folder.Holds(target)) {
          continue;
        }
        throw;
      }
      if (!reasonName.empty()) {
        folder.Remove(reasonName);
      }
    }
  }

  const HotFolderSettings& settings_;
  GenerationPipeline& pipeline_;
  HotFolderDestination& destination_;
  const RunFailureText& failureText_;
  CommandLineOutput& output_;
  const StopRequest& stop_;
  std::unique_ptr<FolderHandle> watched_;
  std::unique_ptr<FolderHandle> done_;
  std::unique_ptr<FolderHandle> failed_;
  std::optional<FileStamp> templateStamp_;
  std::optional<FileStamp> settingsStamp_;
  bool prepared_ = true;
  Clock::time_point lastArrival_;
  // The data files by name: whole and waiting their turn, being written, found by a look
  // or closed and waiting for the settle time, or held in place until they are tried again.
  std::set<std::u16string> ready_;
  std::set<std::u16string> writing_;
  std::map<std::u16string, Settling> settling_;
  std::map<std::u16string, Held> held_;
  std::map<std::u16string, std::u16string> heldReasons_;
  // How many times each file is open now, as far as the watch has seen.
  std::map<std::u16string, int> opened_;
  // The printer files given out in the run, and those of them not yet made durable, by
  // their comparable paths.
  std::set<std::u16string> givenPrinterFiles_;
  std::set<std::u16string> pendingPrinterFiles_;
  static constexpr std::size_t kForgetAtLeast = 4096;
  std::size_t forgetAt_ = kForgetAtLeast;
};

}  // namespace

std::u16string ShownName(std::u16string_view name) {
  return Shown(name);
}

std::u16string TimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return Utf8ToUtf16(std::string_view(text, length));
}

std::optional<FileStamp> StampOf(const std::u16string& path) {
  std::error_code error;
  const std::filesystem::path file(path);
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(file, error);
  if (error) {
    return std::nullopt;
  }
  stamp.time = std::filesystem::last_write_time(file, error);
  if (error) {
    return std::nullopt;
  }
  return stamp;
}

std::u16string FolderErrorText(const EFolderError& error) {
  const std::u16string reason =
      error.Code() == 0 ? std::u16string() : u" " + SysErrorMessage(error.Code());
  const std::u16string path = u"\u00ab" + error.Path() + u"\u00bb";
  switch (error.Action()) {
    case FolderAction::kWatch:
      return u"Kan ikke overv\u00e5ke mappen " + path + u"." + reason;
    case FolderAction::kOpen:
      return u"Kan ikke \u00e5pne mappen " + path + u"." + reason;
    case FolderAction::kLinked:
      return u"Mappen " + path + u" er en lenke; den f\u00f8lges ikke. Oppgi mappen den peker til.";
    case FolderAction::kWrite:
      return u"Kan ikke skrive " + path + u"." + reason;
    case FolderAction::kMove:
      return u"Kan ikke flytte " + path + u" til \u00ab" + error.Target() + u"\u00bb." + reason;
  }
  return error.Message();
}

int WatchHotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
                   HotFolderDestination& destination, const RunFailureText& failureText,
                   CommandLineOutput& output, const StopRequest& stop) {
  try {
    return HotFolder(settings, pipeline, destination, failureText, output, stop).Run();
  } catch (const EFolderError& error) {
    throw EInOutError(FolderErrorText(error));
  }
}

}  // namespace tandrel
