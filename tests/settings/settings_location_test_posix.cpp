/*
 * Checks where the settings file goes: beside the program if that folder is writable, otherwise in
 * a tandrel folder under the user's configuration folder. The table passes writability and both
 * environment values as arguments, while the last two tests work on a real temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_location.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

struct LocationCase {
  const char* name;
  bool folderWritable;
  std::u16string xdgConfigHome, home;
  std::u16string expected;
};

// GoogleTest finds this through argument-dependent lookup and prints the case's name instead of
// its raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsLocationTest : public testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocationTest, BesideTheProgramOrInTheUsersConfigurationFolder) {
  const LocationCase& c = GetParam();
  EXPECT_EQ(
      SettingsFileLocation(u"/opt/tandrel/Tandrel.ini", c.folderWritable, c.xdgConfigHome, c.home),
      c.expected);
}

// Only an absolute XDG_CONFIG_HOME counts: an empty one and the relative "config" both fall back
// to .config under home.
const LocationCase kLocationCases[] = {
    {"folder install", true, u"/x/config", u"/home/kari", u"/opt/tandrel/Tandrel.ini"},
    {"system install with XDG_CONFIG_HOME", false, u"/x/config", u"/home/kari",
     u"/x/config/tandrel/Tandrel.ini"},
    {"system install, XDG_CONFIG_HOME unset", false, u"", u"/home/kari",
     u"/home/kari/.config/tandrel/Tandrel.ini"},
    {"system install, XDG_CONFIG_HOME relative", false, u"config", u"/home/kari",
     u"/home/kari/.config/tandrel/Tandrel.ini"},
};

INSTANTIATE_TEST_SUITE_P(Installs, SettingsLocationTest, testing::ValuesIn(kLocationCases));

TEST(SettingsLocation, AWritableFolderKeepsTheFileBesideTheProgram) {
  test::TempDir dir;
  EXPECT_EQ(SettingsFileLocation(dir.File(u"Tandrel.ini")), dir.File(u"Tandrel.ini"));
}

TEST(SettingsLocation, TheFolderIsCreatedForTheFirstRun) {
  test::TempDir dir;
  // Neither config nor tandrel exists yet, so two levels have to be created.
  const std::u16string file = dir.File(u"config") + u"/tandrel/Tandrel.ini";
  CreateSettingsFolder(file);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "config" / "tandrel"));
  EXPECT_FALSE(test::Exists(file));
}

}  // namespace
}  // namespace tandrel
