// --watch: a watched folder, each data file that arrives made into its printer file or job.
#include <chrono>
#include <string>

#include "cli/command_context.h"
#include "cli/hot_folder.h"
#include "delivery/hot_folder_destination.h"
#include "platform/unicode.h"

namespace tandrel {

namespace {

// Where the printer files go, as the start line names it.
std::u16string DestinationText(const CommandArguments& arguments) {
  // With printTo Lager and printer ut/{navn}.zpl the text is: skriveren «Lager» og
  // «ut/{navn}.zpl». With neither it is empty.
  const std::u16string files = arguments.printer ? u"\u00ab" + *arguments.printer + u"\u00bb" : u"";
  if (!arguments.printTo) {
    return files;
  }
  return u"skriveren \u00ab" + *arguments.printTo + u"\u00bb" +
         (files.empty() ? u"" : u" og " + files);
}

}  // namespace

int WatchPreparedFolder(CommandContext& context, const StopRequest& stop,
                        const std::u16string& logName) {
  const CommandArguments& arguments = context.arguments;
  const std::u16string& folder = *arguments.watch;
  const HotFolderSettings settings{
      folder,
      arguments.done.value_or(folder + u"/ferdig"),
      arguments.failed.value_or(folder + u"/feilet"),
      *arguments.mal,
      context.settings.FileName(),
      std::chrono::milliseconds(std::stoi(Utf16ToUtf8(arguments.settle.value_or(u"2000")))),
      arguments.quiet,
      context.pipeline.Options().strict,
      DestinationText(arguments),
      logName};
  const auto destination =
      OpenHotFolderDestination([&context] { return context.CurrentDestination(); });
  const RunFailureText failureText = [&](const RunFailure& failure, const std::u16string& data,
                                         const std::u16string& nowAt) {
    // The printer file is named after the data file: a control character in that name is
    // shown escaped, as the data file's own name is.
    return context.RunFailureOf(failure, nowAt, ShownName(destination->Name(data))).Text();
  };
  return WatchHotFolder(settings, context.pipeline, *destination, failureText, context.output,
                        stop);
}

CommandLineResult WatchCommand(CommandContext& context) {
  context.MeasureFitOnlyWhenWarned();
  if (auto failed = context.Prepare()) {
    return *failed;
  }
  const StopRequest stop;
  const StopOnSignals signals(stop);
  return {WatchPreparedFolder(context, stop, u""), u"", u"", {}};
}

}  // namespace tandrel
