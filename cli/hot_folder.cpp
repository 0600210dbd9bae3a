#include "cli/hot_folder.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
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

bool IsDataFile(std::u16string_view name) {
  constexpr std::u16string_view kExtension = u".xml";
  return name.size() > kExtension.size() &&
         SameTextIgnoringCase(name.substr(name.size() - kExtension.size()), kExtension);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/' || folder.back() == kSeparator) {
    return folder + name;
  }
  return folder + kSeparator + name;
}

// The size and time of a file, which stand still once its writer is done.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  bool operator==(const FileStamp&) const = default;
};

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

// The n-th name tried for a file in the done or failed folder: its own, then "ordre-2.xml".
std::u16string NumberedName(const std::u16string& name, std::size_t n) {
  if (n == 1) {
    return name;
  }
  const std::size_t dot = name.rfind(u'.');
  const std::size_t stemEnd = dot == std::u16string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stemEnd) + u"-" + DecimalText(n) + name.substr(stemEnd);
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

// A message of several lines on one line of the log.
std::u16string OneLine(const std::u16string& text) {
  std::u16string line;
  for (const char16_t c : text) {
    if (c == u'\r') {
      continue;
    }
    if (c == u'\n') {
      if (!line.empty() && line.back() != u' ') {
        line += u' ';
      }
      continue;
    }
    line += c;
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

class HotFolder {
 public:
  HotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
            HotFolderDestination& destination, const RunFailureText& failureText,
            CommandLineOutput& output)
      : settings_(settings),
        pipeline_(pipeline),
        destination_(destination),
        failureText_(failureText),
        output_(output),
        templateStamp_(StampOf(settings.templatePath)),
        settingsStamp_(StampOf(settings.settingsPath)) {}

  int Run() {
    MakeFolder(settings_.done);
    MakeFolder(settings_.failed);
    // Watching begins before the first look, so that no file slips in between.
    FolderWatch watch(settings_.folder);
    Look(Clock::now());
    auto lastLook = Clock::now();
    const auto tick = std::clamp(settings_.settle / 4, std::chrono::milliseconds(20),
                                 std::chrono::milliseconds(500));
    while (!watch.StopRequested()) {
      ReloadWhenChanged();
      Advance(Clock::now());
      if (!ready_.empty() && prepared_) {
        // What has arrived meanwhile joins the group, rather than making a group of its own.
        Take(watch.Wait(std::chrono::milliseconds(0)));
      }
      const auto sinceArrival = Clock::now() - lastArrival_;
      if (!ready_.empty() && prepared_ &&
          (ready_.size() >= destination_.GroupSize() || sinceArrival >= kGatherTime)) {
        RunGroup(watch);
        continue;
      }
      const bool polling = !settling_.empty() || !ready_.empty() ||
                           (!FolderWatch::ReportsClosing() && !writing_.empty());
      const auto untilLook = std::chrono::duration_cast<std::chrono::milliseconds>(
          lastLook + kLookInterval - Clock::now());
      auto timeout = polling ? std::min(tick, untilLook) : untilLook;
      if (!ready_.empty() && prepared_) {
        timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kGatherTime - sinceArrival);
      }
      timeout = std::max(std::chrono::milliseconds(0), timeout);
      const FolderChanges changes = watch.Wait(timeout);
      Take(changes);
      if (changes.lost || Clock::now() - lastLook >= kLookInterval) {
        Look(Clock::now());
        lastLook = Clock::now();
      }
    }
    return 0;
  }

 private:
  struct Settling {
    FileStamp stamp;
    Clock::time_point since;
  };

  std::u16string PathOf(const std::u16string& name) const { return Join(settings_.folder, name); }

  bool Known(const std::u16string& name) const {
    return ready_.contains(name) || writing_.contains(name) || settling_.contains(name);
  }

  // The data files in the folder: those not known yet settle; those gone are forgotten.
  void Look(Clock::time_point now) {
    std::set<std::u16string> present;
    for (auto& name : RegularFileNames(Join(settings_.folder, u""))) {
      if (IsDataFile(name)) {
        present.insert(std::move(name));
      }
    }
    std::erase_if(ready_, [&](const auto& name) { return !present.contains(name); });
    std::erase_if(writing_, [&](const auto& name) { return !present.contains(name); });
    std::erase_if(settling_, [&](const auto& entry) { return !present.contains(entry.first); });
    for (const auto& name : present) {
      if (Known(name)) {
        continue;
      }
      if (auto stamp = StampOf(PathOf(name))) {
        settling_.emplace(name, Settling{*stamp, now});
      }
    }
  }

  void Take(const FolderChanges& changes) {
    if (changes.lost) {
      // The closing of a file being written may be among what was lost: such a file settles.
      writing_.clear();
    }
    for (const auto& name : changes.changed) {
      if (IsDataFile(name)) {
        ready_.erase(name);
        settling_.erase(name);
        writing_.insert(name);
      }
    }
    for (const auto& name : changes.complete) {
      if (IsDataFile(name)) {
        lastArrival_ = Clock::now();
        writing_.erase(name);
        settling_.erase(name);
        ready_.insert(name);
      }
    }
  }

  // Files that have stood still for the settle time, or (where closing is not reported)
  // that no program has open any more, are ready.
  void Advance(Clock::time_point now) {
    for (auto entry = settling_.begin(); entry != settling_.end();) {
      const std::u16string path = PathOf(entry->first);
      const auto stamp = StampOf(path);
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
    if (FolderWatch::ReportsClosing()) {
      return;
    }
    for (auto name = writing_.begin(); name != writing_.end();) {
      const std::u16string path = PathOf(*name);
      if (!FileExists(path)) {
        name = writing_.erase(name);
      } else if (FileFreeOfWriters(path)) {
        ready_.insert(*name);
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
      output_.Err(TimeNow() + u" " + OneLine(failureText_(*failure, u"")) + u"\n");
    } else {
      prepared_ = true;
    }
  }

  struct Handled {
    std::u16string name;
    std::vector<std::u16string> warnings;
    std::optional<std::u16string> failure;
  };

  // Runs the first ready files, lets the destination make them durable, then moves each
  // data file to where it ends and makes the moves durable. A stop request ends the group
  // after the file in hand.
  void RunGroup(const FolderWatch& watch) {
    std::vector<Handled> group;
    while (!ready_.empty() && group.size() < destination_.GroupSize() && !watch.StopRequested()) {
      const std::u16string name = ready_.extract(ready_.begin()).value();
      const std::u16string path = PathOf(name);
      if (!FileExists(path)) {
        continue;
      }
      const SinkOpener openSink = [&] { return destination_.Open(path); };
      RunOutcome outcome = pipeline_.Run(path, &openSink);
      Handled handled{name, std::move(outcome.warnings), std::nullopt};
      if (outcome.failure) {
        handled.failure = failureText_(*outcome.failure, path);
      }
      group.push_back(std::move(handled));
    }
    const std::vector<std::exception_ptr> placed = destination_.Finish();
    bool movedToDone = false;
    bool movedToFailed = false;
    try {
      std::size_t next = 0;
      for (auto& handled : group) {
        const std::u16string path = PathOf(handled.name);
        // Each data file that ran whole handed its printer file over, in order.
        if (!handled.failure && next < placed.size()) {
          if (const std::exception_ptr failed = placed[next++]) {
            handled.failure = failureText_({RunInput::kPrinter, failed}, path);
          }
        }
        // As a single run: no warnings about a printer file that was not made.
        if (!settings_.quiet && !handled.failure) {
          for (const auto& warning : handled.warnings) {
            output_.Err(handled.name + u": Advarsel: " + warning + u"\n");
          }
        }
        std::u16string result;
        if (handled.failure) {
          if (!End(handled.name, settings_.failed, &*handled.failure)) {
            continue;
          }
          movedToFailed = true;
          result = u"Feilet: " + OneLine(*handled.failure);
        } else {
          if (!End(handled.name, settings_.done, nullptr)) {
            continue;
          }
          movedToDone = true;
          const std::u16string printerFile = destination_.Name(path);
          result = destination_.SuccessMessage() +
                   (printerFile.empty() ? u"" : u" (" + printerFile + u")");
        }
        output_.Out(TimeNow() + u" " + handled.name + u": " + result + u"\n");
      }
    } catch (...) {
      // The moves made before the one that failed are made durable all the same.
      SyncMoves(movedToDone, movedToFailed);
      throw;
    }
    SyncMoves(movedToDone, movedToFailed);
  }

  // One flush of each folder a group's moves touched: the folder moved into first, so that
  // a power loss in between can leave a data file in both, never in neither.
  void SyncMoves(bool movedToDone, bool movedToFailed) const {
    if (movedToDone) {
      SyncFolderNames(settings_.done);
    }
    if (movedToFailed) {
      SyncFolderNames(settings_.failed);
    }
    if (movedToDone || movedToFailed) {
      SyncFolderNames(settings_.folder);
    }
  }

  // Moves a data file into the folder under its own name or the first numbered one that is
  // free, with the reason beside it when it failed; nothing there is replaced. False when
  // the data file has gone from the watched folder meanwhile.
  bool End(const std::u16string& name, const std::u16string& folder, const std::u16string* reason) {
    const std::u16string path = PathOf(name);
    for (std::size_t n = 1;; ++n) {
      const std::u16string target = Join(folder, NumberedName(name, n));
      if (FileExists(target)) {
        continue;
      }
      // The reason first: a data file in the failed folder always has its reason beside it.
      if (reason != nullptr) {
        WriteAllUtf8(target + kReasonSuffix, Utf16ToUtf8(*reason));
      }
      try {
        if (MoveWithoutReplacing(path, target)) {
          return true;
        }
      } catch (const EInOutError&) {
        if (!FileExists(path)) {
          return false;
        }
        throw;
      }
    }
  }

  const HotFolderSettings& settings_;
  GenerationPipeline& pipeline_;
  HotFolderDestination& destination_;
  const RunFailureText& failureText_;
  CommandLineOutput& output_;
  std::optional<FileStamp> templateStamp_;
  std::optional<FileStamp> settingsStamp_;
  bool prepared_ = true;
  Clock::time_point lastArrival_;
  // The data files by name: whole and waiting their turn, being written, or found by a look
  // and waiting for the settle time.
  std::set<std::u16string> ready_;
  std::set<std::u16string> writing_;
  std::map<std::u16string, Settling> settling_;
};

}  // namespace

int WatchHotFolder(const HotFolderSettings& settings, GenerationPipeline& pipeline,
                   HotFolderDestination& destination, const RunFailureText& failureText,
                   CommandLineOutput& output) {
  return HotFolder(settings, pipeline, destination, failureText, output).Run();
}

}  // namespace tandrel
