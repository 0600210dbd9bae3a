// The printer file as a sink: bytes given piece by piece reach the file at Commit, through
// a batch at the batch's Commit, and a sink that goes without Commit leaves the old file.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "delivery/file_printer_sink.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

void Give(PrinterSink& sink, bool commit) {
  sink.Write("^XA");
  sink.Write(std::string(400000, 'f'));
  sink.Write("^XZ");
  if (commit) {
    sink.Commit();
  }
}

TEST(FilePrinterSink, WritesThePrinterFileAtCommitAndLeavesTheOldOneWithout) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  WriteBytes(path, "forrige");
  {
    FilePrinterSink sink(path);
    Give(sink, false);
  }
  EXPECT_EQ(ReadBytes(path), "forrige");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
  {
    FilePrinterSink sink(path);
    Give(sink, true);
  }
  EXPECT_EQ(ReadBytes(path), "^XA" + std::string(400000, 'f') + "^XZ");
}

TEST(FilePrinterSink, InABatchTheFileIsInPlaceWhenTheBatchCommits) {
  TempDir dir;
  WriteBytes(dir.File(u"a.prn"), "forrige");
  FileReplacementBatch batch;
  FilePrinterSink first(dir.File(u"a.prn"), batch);
  FilePrinterSink second(dir.File(u"b.prn"), batch);
  Give(first, true);
  Give(second, true);
  EXPECT_EQ(first.BatchOutcome(), 0u);
  EXPECT_EQ(second.BatchOutcome(), 1u);
  EXPECT_EQ(ReadBytes(dir.File(u"a.prn")), "forrige");
  const auto outcomes = batch.Commit();
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0] || outcomes[1]);
  EXPECT_EQ(ReadBytes(dir.File(u"a.prn")), "^XA" + std::string(400000, 'f') + "^XZ");
  EXPECT_EQ(ReadBytes(dir.File(u"b.prn")), ReadBytes(dir.File(u"a.prn")));
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"a.prn", "b.prn"}));
}

}  // namespace
}  // namespace tandrel
