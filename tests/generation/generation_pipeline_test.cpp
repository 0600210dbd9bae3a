#include "generation/generation_pipeline.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generation/date_picture.h"
#include "platform/exceptions.h"
#include "platform/short_date.h"
#include "platform/unicode.h"
#include "support/settings_in_memory.h"

namespace tandrel {
namespace {

// A sink that keeps what reaches it, and can fail its commit as a full disk would.
class SinkInMemory : public PrinterSink {
 public:
  void Write(std::string_view bytes) override { written += bytes; }
  void Commit() override {
    if (failCommit) {
      throw EWriteError(u"Stream write error");
    }
    committed = written;
  }

  std::string written;
  std::optional<std::string> committed;
  bool failCommit = false;
  bool opened = false;
};

// Inputs by path, in memory; a missing path fails as a missing file does.
class InputsInMemory {
 public:
  void Set(const std::u16string& path, std::u16string text) { texts_[path] = std::move(text); }

  InputReader Reader() {
    return [this](const std::u16string& path) {
      reads.push_back(path);
      const auto found = texts_.find(path);
      if (found == texts_.end()) {
        throw EFileNotFoundException(u"The specified file was not found");
      }
      return "\xEF\xBB\xBF" + Utf16ToUtf8(found->second);
    };
  }

  std::vector<std::u16string> reads;

 private:
  std::map<std::u16string, std::u16string> texts_;
};

class PipelineTest : public testing::Test {
 protected:
  // Opens the sink in memory, noting that it was opened.
  const SinkOpener* Into(SinkInMemory& target) {
    openers_.push_back(std::make_unique<SinkOpener>([&target]() -> std::unique_ptr<PrinterSink> {
      target.opened = true;
      return std::make_unique<Forward>(target);
    }));
    return openers_.back().get();
  }

  PipelineTest() {
    settings.Set(u"Program", u"DatoFormat", u"yyyy");
    settings.Set(u"Variabler", u"Firma", u"Tandrel AS");
    inputs.Set(u"mal", u"[Kunde]/[Firma]/[Ukjent]/[DagensDato]");
    inputs.Set(u"ordre", u"<variable name=\"Kunde\">Ola</variable>");
  }

  test::SettingsInMemory settings;
  InputsInMemory inputs;
  SinkInMemory sink;

 private:
  // The pipeline owns what it opens; this hands the bytes on to a sink the test keeps.
  class Forward : public PrinterSink {
   public:
    explicit Forward(SinkInMemory& to) : to_(to) {}
    void Write(std::string_view bytes) override { to_.Write(bytes); }
    void Commit() override { to_.Commit(); }

   private:
    SinkInMemory& to_;
  };
  std::vector<std::unique_ptr<SinkOpener>> openers_;
};

TEST_F(PipelineTest, FillsFromEverySourceAndCommitsTheBytesWithTheirWarnings) {
  GenerationPipeline pipeline(settings, inputs.Reader());
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  const RunOutcome outcome = pipeline.Run(u"ordre", Into(sink));
  ASSERT_FALSE(outcome.failure);
  const std::string year = Utf16ToUtf8(FormatDatePicture(Date(), u"yyyy"));
  EXPECT_EQ(sink.committed, "Ola/Tandrel AS//" + year);
  EXPECT_EQ(outcome.warnings,
            std::vector<std::u16string>{u"[Ukjent] p\u00e5 linje 1 har ingen verdi og er fjernet"});
  EXPECT_EQ(inputs.reads, (std::vector<std::u16string>{u"mal", u"ordre"}));
}

TEST_F(PipelineTest, TheTemplateIsReadOnceForEveryDataFileOfABatch) {
  inputs.Set(u"ordre2", u"<variable name=\"Kunde\">Kari</variable>");
  GenerationPipeline pipeline(settings, inputs.Reader());
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  SinkInMemory second;
  EXPECT_FALSE(pipeline.Run(u"ordre", Into(sink)).failure);
  EXPECT_FALSE(pipeline.Run(u"ordre2", Into(second)).failure);
  const std::string year = Utf16ToUtf8(FormatDatePicture(Date(), u"yyyy"));
  EXPECT_EQ(sink.committed, "Ola/Tandrel AS//" + year);
  EXPECT_EQ(second.committed, "Kari/Tandrel AS//" + year);
  EXPECT_EQ(inputs.reads, (std::vector<std::u16string>{u"mal", u"ordre", u"ordre2"}));
}

// The settings' values are read once for a batch: a change to the settings file shows from
// the next preparation on, as the hot folder prepares again when the file changes.
TEST_F(PipelineTest, TheSettingsValuesAreReadOnceUntilThePipelineIsPreparedAgain) {
  GenerationPipeline pipeline(settings, inputs.Reader());
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  const std::string year = Utf16ToUtf8(FormatDatePicture(Date(), u"yyyy"));
  std::vector<std::optional<std::string>> made;
  const auto run = [&] {
    SinkInMemory target;
    EXPECT_FALSE(pipeline.Run(u"ordre", Into(target)).failure);
    made.push_back(target.committed);
  };
  run();
  settings.Set(u"Variabler", u"Firma", u"Nytt Firma AS");
  settings.Set(u"Variabler", u"Ukjent", u"kjent");
  run();
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  run();
  EXPECT_EQ(made, (std::vector<std::optional<std::string>>{"Ola/Tandrel AS//" + year,
                                                           "Ola/Tandrel AS//" + year,
                                                           "Ola/Nytt Firma AS/kjent/" + year}));
}

// Strict from the settings or from the caller: nothing reaches the sink, and the failure
// concerns the template.
TEST_F(PipelineTest, StrictRefusesBeforeAnythingReachesTheSink) {
  for (const bool fromSettings : {true, false}) {
    test::SettingsInMemory strictSettings;
    if (fromSettings) {
      strictSettings.Set(u"Program", u"Streng", u"1");
    }
    GenerationPipeline pipeline(strictSettings, inputs.Reader(), !fromSettings);
    ASSERT_FALSE(pipeline.Prepare(u"mal"));
    SinkInMemory refused;
    const RunOutcome outcome = pipeline.Run(u"ordre", Into(refused));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->input, RunInput::kTemplate);
    EXPECT_THROW(outcome.failure->Rethrow(), EPlaceholdersWithoutValue);
    EXPECT_FALSE(refused.opened);
    EXPECT_FALSE(refused.committed);
  }
}

TEST_F(PipelineTest, AReportOnlyRunNeitherRefusesNorWrites) {
  settings.Set(u"Program", u"Streng", u"1");
  GenerationPipeline pipeline(settings, inputs.Reader());
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  const RunOutcome outcome = pipeline.Run(u"ordre", nullptr);
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.dataEncoding, TextEncoding::kUtf8WithMark);
  ASSERT_EQ(outcome.filled.placeholders.size(), 4u);
  EXPECT_EQ(outcome.filled.placeholders[2].source, ValueSource::None);
}

// Each failure names the input it concerns and keeps the exception its step raised.
TEST_F(PipelineTest, FailuresNameTheInputTheyConcern) {
  {
    settings.Set(u"Program", u"Streng", u"kanskje");
    GenerationPipeline pipeline(settings, inputs.Reader());
    const auto failure = pipeline.Prepare(u"mal");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->input, RunInput::kSettings);
    EXPECT_THROW(failure->Rethrow(), EConvertError);
    EXPECT_TRUE(inputs.reads.empty());
    settings.Set(u"Program", u"Streng", u"");
  }
  {
    GenerationPipeline pipeline(settings, inputs.Reader());
    const auto failure = pipeline.Prepare(u"borte");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->input, RunInput::kTemplate);
    EXPECT_THROW(failure->Rethrow(), EFileNotFoundException);
  }
  GenerationPipeline pipeline(settings, inputs.Reader());
  ASSERT_FALSE(pipeline.Prepare(u"mal"));
  {
    const RunOutcome outcome = pipeline.Run(u"borte", Into(sink));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->input, RunInput::kData);
    EXPECT_FALSE(sink.opened);
  }
  {
    sink.failCommit = true;
    const RunOutcome outcome = pipeline.Run(u"ordre", Into(sink));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->input, RunInput::kPrinter);
    EXPECT_THROW(outcome.failure->Rethrow(), EWriteError);
    // The warnings of a run that failed only at its printer file are still told.
    EXPECT_EQ(outcome.warnings.size(), 1u);
  }
}

}  // namespace
}  // namespace tandrel
