// --watch: a watched folder, each data file that arrives made into its printer file or job.
#include <chrono>
#include <string>

#include "cli/command_context.h"
#include "cli/hot_folder.h"
#include "delivery/hot_folder_destination.h"
#include "platform/unicode.h"

namespace tandrel {

CommandLineResult WatchCommand(CommandContext& context) {
  if (auto failed = context.Prepare()) {
    return *failed;
  }
  const CommandArguments& arguments = context.arguments;
  const std::u16string& folder = *arguments.watch;
  const HotFolderSettings settings{
      folder,
      arguments.done.value_or(folder + u"/ferdig"),
      arguments.failed.value_or(folder + u"/feilet"),
      *arguments.mal,
      context.settings.FileName(),
      std::chrono::milliseconds(std::stoi(Utf16ToUtf8(arguments.settle.value_or(u"2000")))),
      arguments.quiet};
  const auto destination =
      OpenHotFolderDestination([&context] { return context.CurrentDestination(); });
  const RunFailureText failureText = [&](const RunFailure& failure, const std::u16string& data) {
    return context.RunFailureOf(failure, data, destination->Name(data)).Text();
  };
  return {WatchHotFolder(settings, context.pipeline, *destination, failureText, context.output),
          u"",
          u"",
          {}};
}

}  // namespace tandrel
