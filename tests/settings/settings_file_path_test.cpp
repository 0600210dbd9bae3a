/*
 * Ties the settings path to the running test program: same folder, extension ini, so the test
 * executable must be named settings-tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/file_paths.h"
#include "settings/ini_file.h"

namespace tandrel {
namespace {

TEST(SettingsFilePath, IsTheExecutableWithTheExtensionIni) {
  const std::u16string executable = ParamStr0();
  const std::u16string folder = ExtractFilePath(executable);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(SettingsFilePath(executable), folder + u"settings-tests.ini");
}

}  // namespace
}  // namespace tandrel
