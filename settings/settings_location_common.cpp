/*
 * Decides between the file beside the program and one in the user's configuration folder from its
 * arguments alone, so callers supply the writability and environment values.
 */
#include "settings/settings_location.h"

#include "platform/file_paths.h"

namespace tandrel {

std::u16string SettingsFileLocation(const std::u16string& besideProgram, bool folderWritable,
                                    const std::u16string& xdgConfigHome,
                                    const std::u16string& home) {
  if (folderWritable) {
    return besideProgram;
  }
  // The empty test must come first, since front() needs a character.
  const std::u16string configHome =
      !xdgConfigHome.empty() && xdgConfigHome.front() == u'/' ? xdgConfigHome : home + u"/.config";
  const std::u16string folder = ExtractFilePath(besideProgram);
  return configHome + u"/tandrel/" + besideProgram.substr(folder.size());
}

}  // namespace tandrel
