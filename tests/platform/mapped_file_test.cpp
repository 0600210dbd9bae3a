/*
 * Checks that a mapped file shows exactly the bytes written to disk, also after moves, and that a
 * missing file throws on construction.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/exceptions.h"
#include "platform/mapped_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::TempDir;
using test::WriteBytes;

TEST(MappedFile, HoldsTheFilesBytesAsTheyAre) {
  TempDir dir;
  std::string bytes;
  // Over a page, with NUL bytes and every byte value, so that nothing ends at a NUL or a page.
  for (int i = 0; i < 3 * 4096 + 17; ++i) {
    // 7 and 256 share no factor, so 256 steps in a row give each byte value once; NUL returns at i
    // = 256.
    bytes.push_back(static_cast<char>(i * 7 % 256));
  }
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"several pages", bytes}, {"one byte", "x"}, {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File(u"fil.bin"), c.bytes);
    // Destroyed at the end of each round, before the next one rewrites the same path.
    const MappedFile file(dir.File(u"fil.bin"));
    EXPECT_EQ(std::string(file.Bytes()), c.bytes);
  }
}

TEST(MappedFile, KeepsItsBytesWhenMovedAndFailsAsReadingWouldForAMissingFile) {
  TempDir dir;
  WriteBytes(dir.File(u"a.bin"), "aaaa");
  WriteBytes(dir.File(u"b.bin"), "bb");
  MappedFile a(dir.File(u"a.bin"));
  MappedFile b(dir.File(u"b.bin"));
  // The target already holds "bb", so this covers assignment over a file in use, not into an empty
  // object.
  b = std::move(a);
  EXPECT_EQ(b.Bytes(), "aaaa");
  const MappedFile c(std::move(b));
  EXPECT_EQ(c.Bytes(), "aaaa");
  try {
    const MappedFile missing(dir.File(u"mangler.bin"));
    FAIL() << "no failure";
  } catch (const EFileNotFoundException& failure) {
    EXPECT_EQ(failure.Message(), u"The specified file was not found");
  }
}

}  // namespace
}  // namespace tandrel
