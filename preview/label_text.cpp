#include "preview/label_text.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_paths.h"
#include "platform/mapped_file.h"

namespace tandrel {

namespace {

// The folder of the faces: "fonts" beside the program (a build, an unpacked release), else,
// for a program installed into a prefix's bin folder on Linux, the prefix's
// share/tandrel/fonts, where packages keep such files.
std::u16string FindFontFolder() {
  const std::u16string programFolder = ExtractFilePath(ParamStr0());
#ifndef _WIN32
  if (!DirectoryExists(programFolder + u"fonts")) {
    return ExpandFileName(programFolder + u"../share/tandrel/fonts") + u"/";
  }
#endif
  return programFolder + u"fonts/";
}

// The program does not move while it runs: the folder is looked for once, for both faces.
const std::u16string& FontFolder() {
  static const std::u16string folder = FindFontFolder();
  return folder;
}

// Whether the bytes hold a font whose table directory and tables lie within them: stb_truetype
// reads where they point without a bound, so a truncated or damaged file would take the
// program down instead of being refused.
bool TablesWithinBytes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto number = [&](std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      value = (value << 8) | data[at + i];
    }
    return value;
  };
  if (bytes.size() < 12) {
    return false;
  }
  const int start = stbtt_GetFontOffsetForIndex(data, 0);
  if (start < 0 || static_cast<std::size_t>(start) + 12 > bytes.size()) {
    return false;
  }
  const auto directory = static_cast<std::size_t>(start);
  const std::size_t tables = number(directory + 4, 2);
  if (directory + 12 + 16 * tables > bytes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = directory + 12 + 16 * i;
    const std::uint64_t offset = number(entry + 8, 4);
    const std::uint64_t length = number(entry + 12, 4);
    if (offset + length > bytes.size()) {
      return false;
    }
  }
  return true;
}

MappedFile MapFace(const std::u16string& path) {
  try {
    return MappedFile(path);
  } catch (const Exception&) {
    // Not chained: the error text shows the innermost message, and this one says what to do.
    throw Exception(u"Skrifttypen til forh\u00e5ndsvisningen mangler: " + path);
  }
}

}  // namespace

struct FontFace {
  // The face of the file in the fonts folder.
  explicit FontFace(const std::u16string& fileName);

  int Advance(char32_t c) const;

  const std::u16string path;
  // Mapped, not read: a run measures with a few of the face's tables, and draws with a few
  // more.
  const MappedFile file;
  stbtt_fontinfo info{};
  int unitsPerEm = 1000;
  int advance = 0;  // of "0", in font units: every glyph's in the fixed-width face
  // The advance of each of the first 256 characters in font units, as
  // stbtt_GetCodepointHMetrics gives it, noted at its first use (-1 before): measuring a label
  // asks for the same few many times. Threads that note one at once note the same value.
  mutable std::array<std::atomic<int>, 256> latinAdvances;
};

FontFace::FontFace(const std::u16string& fileName)
    : path(FontFolder() + fileName), file(MapFace(path)) {
  for (std::atomic<int>& known : latinAdvances) {
    known.store(-1, std::memory_order_relaxed);
  }
  const std::string_view bytes = file.Bytes();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!TablesWithinBytes(bytes) ||
      stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)) == 0) {
    throw Exception(u"Skrifttypen til forh\u00e5ndsvisningen kan ikke leses: " + path);
  }
  const float perUnit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
  unitsPerEm = static_cast<int>(std::lround(1.0f / perUnit));
  int leftBearing = 0;
  stbtt_GetCodepointHMetrics(&info, '0', &advance, &leftBearing);
}

int FontFace::Advance(char32_t c) const {
  if (c < latinAdvances.size()) {
    const int known = latinAdvances[c].load(std::memory_order_relaxed);
    if (known >= 0) {
      return known;
    }
  }
  int width = 0;
  int leftBearing = 0;
  stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &width, &leftBearing);
  if (c < latinAdvances.size()) {
    latinAdvances[c].store(width, std::memory_order_relaxed);
  }
  return width;
}

namespace {

std::atomic<bool> scalableFaceRead{false};
std::atomic<bool> fixedFaceRead{false};

const FontFace& ScalableFace() {
  static const FontFace face(u"texgyreheroscn-bold.otf");
  scalableFaceRead.store(true, std::memory_order_release);
  return face;
}

const FontFace& FixedFace() {
  static const FontFace face(u"DejaVuSansMono-Bold.ttf");
  fixedFaceRead.store(true, std::memory_order_release);
  return face;
}

// The bitmap fonts' cells in dots: height, width and the gap between characters.
struct Cell {
  char name;
  int height;
  int width;
  int gap;
};
constexpr std::array<Cell, 8> kCells{{{'A', 9, 5, 1},
                                      {'B', 11, 7, 2},
                                      {'C', 18, 10, 2},
                                      {'D', 18, 10, 2},
                                      {'E', 28, 15, 5},
                                      {'F', 26, 13, 3},
                                      {'G', 60, 40, 8},
                                      {'H', 21, 13, 6}}};

// No character is drawn taller or wider than this many dots, whatever a file asks.
constexpr int kLargestText = 3000;

// A bitmap font grows in whole multiples of its cell.
int Magnification(int asked, int base) {
  // For a base of 9, 20 dots give 2 and 3 dots give 1; a size of zero or less also gives 1.
  return asked <= 0 ? 1 : std::max(1, static_cast<int>(std::lround(double(asked) / base)));
}

}  // namespace

bool BothFacesRead() {
  return scalableFaceRead.load(std::memory_order_acquire) &&
         fixedFaceRead.load(std::memory_order_acquire);
}

TextStyle::TextStyle(const LabelFont& font) {
  const auto cell = std::find_if(kCells.begin(), kCells.end(),
                                 [&](const Cell& c) { return c.name == font.name; });
  if (cell == kCells.end()) {
    face_ = &ScalableFace();
    // A missing height becomes 9 dots, and a missing width below follows the height, which keeps
    // the face's own proportions.
    height_ = std::clamp(font.height > 0 ? font.height : 9, 1, kLargestText);
    const int width = std::clamp(font.width > 0 ? font.width : height_, 1, kLargestText);
    scaleY_ = float(height_) / float(face_->unitsPerEm);
    // A height of 40 with a width of 20 draws the glyphs at half their natural width.
    scaleX_ = scaleY_ * float(width) / float(height_);
    baseline_ = static_cast<int>(std::lround(height_ * 0.8));
    return;
  }
  fixed_ = true;
  face_ = &FixedFace();
  // The cap is a whole multiple as well: the 60-dot cell of G stops at 50 times.
  const int tall = std::min(Magnification(font.height, cell->height), kLargestText / cell->height);
  // Without a width, the width grows by the same multiple as the height: font A at 18 dots is
  // doubled both ways and advances 12 dots a character.
  const int wide = std::min(font.width > 0 ? Magnification(font.width, cell->width) : tall,
                            kLargestText / cell->width);
  height_ = cell->height * tall;
  advance_ = (cell->width + cell->gap) * wide;
  // The face's glyphs fill the cell's width; its em the cell's height.
  scaleX_ = float(cell->width * wide) / float(face_->advance);
  scaleY_ = float(height_) / float(face_->unitsPerEm);
  baseline_ = static_cast<int>(std::lround(height_ * 0.78));
}

int TextStyle::Width(std::u32string_view text) const {
  if (fixed_) {
    return advance_ * static_cast<int>(text.size());
  }
  float width = 0;
  for (const char32_t c : text) {
    width += float(face_->Advance(c)) * scaleX_;
  }
  return static_cast<int>(std::ceil(width));
}

std::size_t TextStyle::FittingLength(std::u32string_view text, int width) const {
  float used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    used += fixed_ ? float(advance_) : float(face_->Advance(text[i])) * scaleX_;
    if (used > float(width)) {
      return i;
    }
  }
  return text.size();
}

void TextStyle::Draw(DotMask& mask, int x, int baselineY, std::u32string_view text) const {
  if (measureOnly_) {
    return;
  }
  float penX = float(x);
  std::vector<unsigned char> coverage;
  for (const char32_t c : text) {
    if (penX >= float(mask.width)) {
      break;  // the rest lies past the mask
    }
    const int codepoint = static_cast<int>(c);
    const float glyphAdvance = fixed_ ? float(advance_) : float(face_->Advance(c)) * scaleX_;
    const float left = std::floor(penX);
    const float shift = penX - left;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetCodepointBitmapBoxSubpixel(&face_->info, codepoint, scaleX_, scaleY_, shift, 0, &x0,
                                        &y0, &x1, &y1);
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w > 0 && h > 0) {
      coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
      stbtt_MakeCodepointBitmapSubpixel(&face_->info, coverage.data(), w, h, w, scaleX_, scaleY_,
                                        shift, 0, codepoint);
      const int originX = static_cast<int>(left) + x0;
      const int originY = baselineY + y0;
      for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
          const int mx = originX + column;
          const int my = originY + row;
          if (coverage[static_cast<std::size_t>(row * w + column)] >= 128 && mx >= 0 && my >= 0 &&
              mx < mask.width && my < mask.height) {
            mask.Set(mx, my);
          }
        }
      }
    }
    penX += glyphAdvance;
  }
}

}  // namespace tandrel
