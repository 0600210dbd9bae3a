#include "preview/zpl_renderer.h"

#include <charconv>
#include <cmath>

#include "platform/unicode.h"

namespace tandrel {

namespace {

int ParseInt(std::string_view text, int fallback) {
  int value = fallback;
  const auto* end = text.data() + text.size();
  if (std::from_chars(text.data(), end, value).ec != std::errc()) {
    return fallback;
  }
  return value;
}

}  // namespace

ZplRenderer::ZplRenderer(const PreviewOptions& options) : options_(options) {}

void ZplRenderer::Run(std::string_view file) {
  std::size_t i = file.find_first_of("^~");
  while (i != std::string_view::npos) {
    const std::size_t nameEnd = std::min(i + 3, file.size());
    std::string name(file.substr(i, nameEnd - i));
    const std::size_t next = file.find_first_of("^~", nameEnd);
    std::string_view parameters = file.substr(
        nameEnd, next == std::string_view::npos ? std::string_view::npos : next - nameEnd);
    Command(name, parameters);
    i = next;
  }
  if (inLabel_) {
    EndLabel();
  }
}

void ZplRenderer::StartLabel() {
  inLabel_ = true;
}

void ZplRenderer::EndLabel() {
  inLabel_ = false;
  const double mm = options_.dotsPerMm;
  LabelPicture picture;
  picture.width =
      printWidth_ > 0 ? printWidth_ : static_cast<int>(std::lround(options_.size.widthMm * mm));
  picture.height =
      labelLength_ > 0 ? labelLength_ : static_cast<int>(std::lround(options_.size.lengthMm * mm));
  picture.dots.assign(
      static_cast<std::size_t>((picture.width + 7) / 8) * static_cast<std::size_t>(picture.height),
      0);
  preview_.labels.push_back(std::move(picture));
}

void ZplRenderer::Command(std::string_view name, std::string_view parameters) {
  if (name == "^XA") {
    StartLabel();
  } else if (name == "^XZ") {
    EndLabel();
  } else if (name == "^PW") {
    printWidth_ = ParseInt(parameters, printWidth_);
  } else if (name == "^LL") {
    labelLength_ = ParseInt(parameters, labelLength_);
  } else {
    NotDrawn(name);
  }
}

void ZplRenderer::NotDrawn(std::string_view name) {
  ++notDrawnCounts_[std::string(name)];
}

Preview ZplRenderer::TakePreview() {
  for (const auto& [name, count] : notDrawnCounts_) {
    preview_.notDrawn.push_back(Utf8ToUtf16(name) + u" (" +
                                DecimalText(static_cast<std::size_t>(count)) + u")");
  }
  return std::move(preview_);
}

}  // namespace tandrel
