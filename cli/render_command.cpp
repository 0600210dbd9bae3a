// --render: a finished printer file drawn as it stands, with no filling.
#include <exception>
#include <string>
#include <vector>

#include "cli/command_context.h"
#include "cli/preview_printer_sink.h"
#include "delivery/destination.h"
#include "generation/generation_pipeline.h"
#include "platform/exceptions.h"

namespace tandrel {

// The caller must have set both arguments.render and arguments.preview, as both are dereferenced
// here.
CommandLineResult RenderCommand(CommandContext& context) {
  if (auto failure = context.ReadPreviewSettings()) {
    return Failed(*failure);
  }
  const CommandArguments& arguments = context.arguments;
  const std::u16string& path = *arguments.render;
  const std::u16string& picture = *arguments.preview;
  std::string bytes;
  try {
    bytes = path == kStandardStream ? context.readStandardInput() : ReadInputFile(path);
  } catch (const std::exception& error) {
    return Failed({ErrorDisplayText(error), FileLine(u"printer", path)});
  }
  std::vector<std::u16string> notDrawn;
  try {
    // EPreviewNotZpl is a fault of the input and names the printer file; another failure from here
    // names the picture. It has to be caught first, since the handler for std::exception below
    // would take it too.
    notDrawn = WritePreview(bytes, picture, context.preview);
  } catch (const EPreviewNotZpl& error) {
    return Failed({ErrorDisplayText(error), FileLine(u"printer", path)});
  } catch (const std::exception& error) {
    return Failed({ErrorDisplayText(error), FileLine(u"forh\u00e5ndsvisning", picture)});
  }
  // Undrawn commands are a warning: the pictures are written by now and the exit code stays 0.
  if (!arguments.quiet && !notDrawn.empty()) {
    context.output.Err(PreviewNotDrawnText(notDrawn) + u"\n");
  }
  return {0, arguments.quiet ? u"" : PreviewWrittenText(picture) + u"\n", u"", {}};
}

}  // namespace tandrel
