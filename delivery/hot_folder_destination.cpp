/*
 * Delivers printer files either in groups or one at a time, depending on whether the settings name
 * a printer. Both kinds ask the settings function again for each sink, name and message, so
 * neither keeps a copy of the settings. In the grouped kind each sink is opened with one shared
 * batch, and Finish commits that batch for all of them.
 */
#include "delivery/hot_folder_destination.h"

#include <utility>

#include "platform/file_replacement.h"

namespace tandrel {

namespace {

// The printer files made durable with one flush.
constexpr std::size_t kFileGroupSize = FileReplacementBatch::kDefaultGroupSize;

class PrinterFileGroups final : public HotFolderDestination {
 public:
  explicit PrinterFileGroups(CurrentDestination current)
      : current_(std::move(current)),
        batch_(std::make_unique<FileReplacementBatch>(kFileGroupSize)) {}

  std::size_t GroupSize() const override { return kFileGroupSize; }
  std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) override {
    return OpenSink(current_(), dataPath, {batch_.get(), nullptr});
  }
  std::vector<std::exception_ptr> Finish() override {
    std::vector<std::exception_ptr> outcomes = batch_->Commit();
    // The next group starts with an empty batch. Sinks opened earlier belong to the old one, so
    // they must be committed before Finish and not used after it.
    batch_ = std::make_unique<FileReplacementBatch>(kFileGroupSize);
    return outcomes;
  }
  std::u16string Name(const std::u16string& dataPath) const override {
    return current_().PrinterFileOf(dataPath);
  }
  std::u16string SuccessMessage() const override { return current_().SuccessMessage(); }

 private:
  CurrentDestination current_;
  std::unique_ptr<FileReplacementBatch> batch_;
};

class PrinterJobs final : public HotFolderDestination {
 public:
  explicit PrinterJobs(CurrentDestination current) : current_(std::move(current)) {}

  std::size_t GroupSize() const override { return 1; }
  std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) override {
    return OpenSink(current_(), dataPath, {});
  }
  std::vector<std::exception_ptr> Finish() override { return {}; }
  std::u16string Name(const std::u16string& dataPath) const override {
    return current_().PrinterFileOf(dataPath);
  }
  std::u16string SuccessMessage() const override { return current_().SuccessMessage(); }

 private:
  CurrentDestination current_;
};

}  // namespace

std::unique_ptr<HotFolderDestination> OpenHotFolderDestination(CurrentDestination current) {
  // The kind, and with it the group size, is chosen once, from the printer set at this moment.
  if (current().printer.empty()) {
    return std::make_unique<PrinterFileGroups>(std::move(current));
  }
  return std::make_unique<PrinterJobs>(std::move(current));
}

}  // namespace tandrel
