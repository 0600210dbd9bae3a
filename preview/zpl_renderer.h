// Reads a ZPL printer file command by command and draws each label.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "preview/label_preview.h"

namespace tandrel {

class ZplRenderer {
 public:
  explicit ZplRenderer(const PreviewOptions& options);
  void Run(std::string_view printerFile);
  Preview TakePreview();

 private:
  void StartLabel();
  void EndLabel();
  void Command(std::string_view name, std::string_view parameters);
  void NotDrawn(std::string_view name);

  PreviewOptions options_;
  Preview preview_;
  std::map<std::string, int> notDrawnCounts_;
  bool inLabel_ = false;
  int printWidth_ = 0;
  int labelLength_ = 0;
};

}  // namespace tandrel
