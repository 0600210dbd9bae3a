// Template and data files over 1 GiB are refused before they fill the memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

TEST(ReadAllText, RefusesAFileLargerThan1GiBBeforeReadingIt) {
  test::TempDir dir;
  const std::u16string path = dir.File(u"stor.zpl");
  test::WriteBytes(path, "[A]");
  // Sparse: the size is there without the bytes.
  std::filesystem::resize_file(test::ToFsPath(path), (std::uintmax_t{1} << 30) + 1);
  try {
    ReadAllText(path);
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(),
              u"Cannot read file \"" + ExpandFileName(path) + u"\". The file is larger than 1 GiB");
  }
}

}  // namespace
}  // namespace tandrel
