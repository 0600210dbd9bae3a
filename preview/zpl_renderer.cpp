/*
 * Turns ZPL into label pictures, or when measuring only into label sizes and field extents. Run
 * cuts the file into commands and Command, past ^XA and ^XZ, offers each to the label, field and
 * graphic handlers in turn; what none takes is counted for TakePreview. Settings such as ^BY and
 * ^CF stay until changed, while a field gathers in field_ and is drawn at its ^FS. Text, barcodes
 * and graphics become masks that wait in paints_ until EndLabel, since the label's size may follow
 * its fields. TakePreview comes last, as it moves the result out.
 */
#include "preview/zpl_renderer.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "preview/barcode_drawing.h"
#include "preview/graphic_field.h"

namespace tandrel {

namespace {

// No label is drawn larger than this many dots a side, whatever ^PW or ^LL ask.
constexpr int kLargestSide = 12000;
// Nor a graphic of more bytes than this.
constexpr int kLargestGraphic = 16 * 1024 * 1024;

// Spaces and a plus sign in front are skipped, since from_chars takes neither. Reading stops at
// the first character that is no digit, so "30x" gives 30. Empty text, text without a number and a
// number too large for an int give the fallback, by which callers keep a setting that a parameter
// leaves out.
int ParseInt(std::string_view text, int fallback) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  int value = fallback;
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  const char* end = text.data() + text.size();
  if (std::from_chars(text.data(), end, value).ec != std::errc()) {
    return fallback;
  }
  return value;
}

// The classic locale keeps the point as the decimal sign whatever the program's locale is. A
// failed read may leave zero in value, so the fallback is returned by name.
double ParseDouble(std::string_view text, double fallback) {
  double value = fallback;
  std::istringstream stream{std::string(text)};
  stream.imbue(std::locale::classic());
  return stream >> value ? value : fallback;
}

// Empty parts are kept so that an index means the same parameter whatever is left out: "30,,5"
// gives "30", "" and "5", and empty text gives one empty part. The parts are views into the
// parameters and must not outlive them.
std::vector<std::string_view> Split(std::string_view parameters) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = parameters.find(',', start);
    parts.push_back(
        parameters.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) {
      return parts;
    }
    start = comma + 1;
  }
}

// An index past the end reads as an empty part, so a parameter missing at the end and one left
// empty between commas both get the caller's fallback.
std::string_view Part(const std::vector<std::string_view>& parts, std::size_t index) {
  return index < parts.size() ? parts[index] : std::string_view();
}

int IntPart(const std::vector<std::string_view>& parts, std::size_t index, int fallback) {
  return ParseInt(Part(parts, index), fallback);
}

char CharPart(const std::vector<std::string_view>& parts, std::size_t index, char fallback) {
  const std::string_view part = Part(parts, index);
  return part.empty() ? fallback
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
}

std::optional<Orientation> ParseOrientation(char c) {
  switch (c) {
    case 'N':
      return Orientation::kNormal;
    case 'R':
      return Orientation::kRotated;
    case 'I':
      return Orientation::kInverted;
    case 'B':
      return Orientation::kBottomUp;
    default:
      return std::nullopt;
  }
}

// The field data with each hex escape (the indicator and two hex digits) made its byte.
std::string UnescapeHex(std::string_view data, char indicator) {
  std::string bytes;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // An indicator without two hex digits after it stays as text: with '_', "_41b" gives "Ab"
    // while "_4" stays "_4".
    if (data[i] == indicator && i + 2 < data.size() &&
        std::isxdigit(static_cast<unsigned char>(data[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(data[i + 2]))) {
      bytes.push_back(
          static_cast<char>(std::stoi(std::string(data.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(data[i]);
    }
  }
  return bytes;
}

// The ^FB lines of a text: "\&" breaks a line, words wrap at the block's width, a word
// wider than the block is broken where it must be.
std::vector<std::u32string> WrapLines(const std::u32string& text, const TextStyle& style,
                                      int width) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t brk = text.find(U"\\&", start);
    const std::u32string paragraph =
        text.substr(start, brk == std::u32string::npos ? std::u32string::npos : brk - start);
    std::u32string line;
    std::size_t i = 0;
    // The <= lets an empty paragraph through once, so that two breaks in a row give an empty line
    // between them.
    while (i <= paragraph.size()) {
      const std::size_t space = std::min(paragraph.find(U' ', i), paragraph.size());
      std::u32string word = paragraph.substr(i, space - i);
      std::u32string candidate = line.empty() ? word : line + U' ' + word;
      if (style.Width(candidate) <= width || line.empty()) {
        line = std::move(candidate);
        // A word wider than the block is broken.
        std::size_t broken = 0;
        for (;;) {
          const std::u32string_view rest = std::u32string_view(line).substr(broken);
          // At least one character is taken each time, or a block narrower than a character would
          // never end the loop. What remains after the last cut stays in line, for the next word
          // to join.
          const std::size_t fit = std::max<std::size_t>(style.FittingLength(rest, width), 1);
          if (fit >= rest.size()) {
            break;
          }
          lines.emplace_back(rest.substr(0, fit));
          broken += fit;
        }
        line.erase(0, broken);
      } else {
        lines.push_back(std::move(line));
        line = std::move(word);
      }
      i = space + 1;
    }
    lines.push_back(std::move(line));
    if (brk == std::u32string::npos) {
      return lines;
    }
    start = brk + 2;
  }
}

}  // namespace

ZplRenderer::ZplRenderer(const PreviewOptions& options, bool measureOnly)
    : options_(options), measureOnly_(measureOnly) {}

void ZplRenderer::Run(std::string_view file) {
  std::size_t i = file.find_first_of("^~");
  // A caret or tilde that is the file's last character has no name after it and ends the loop.
  while (i != std::string_view::npos && i + 1 < file.size()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(file[i + 1])));
    // ^A takes its font's name straight after it, ^A0 or ^AD.
    const std::size_t nameLength = file[i] == '^' && letter == 'A' ? 2 : 3;
    // "^FO50,60" gives "^FO" with "50,60", and "^A0N,30" gives "^A" with "0N,30". The min keeps a
    // name cut short by the end of the file within it.
    const std::size_t nameEnd = std::min(i + nameLength, file.size());
    std::string name(file.substr(i, nameEnd - i));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    // Field data runs to the next caret; a tilde in it is text.
    const bool data = name == "^FD" || name == "^FV" || name == "^FX";
    const std::size_t next = data ? file.find('^', nameEnd) : file.find_first_of("^~", nameEnd);
    std::string parameters(file.substr(
        nameEnd, next == std::string_view::npos ? std::string_view::npos : next - nameEnd));
    // Line ends may fall anywhere, even within graphic data, and must not end up in a parameter or
    // a drawn text.
    std::erase_if(parameters, [](char c) { return c == '\r' || c == '\n'; });
    Command(name, parameters);
    i = next;
  }
  // A file that ends without ^XZ still gets its last label.
  if (inLabel_) {
    EndLabel();
  }
}

// The first handler that returns true ends the search. Commands outside ^XA and ^XZ are handled
// too, so a ~DG ahead of the label is stored for it.
void ZplRenderer::Command(std::string_view name, std::string_view parameters) {
  const std::vector<std::string_view> split = Split(parameters);
  if (name == "^XA") {
    inLabel_ = true;
    // Only the field starts afresh; settings made earlier in the file hold for this label too.
    field_ = Field{};
  } else if (name == "^XZ") {
    if (inLabel_) {
      EndLabel();
    }
  } else if (!LabelCommand(name, split) && !FieldCommand(name, parameters, split) &&
             !GraphicCommand(name, parameters, split)) {
    ++notDrawnCounts_[std::string(name)];
  }
}

// Returns false only for a name it does not know, so a known command with unusable parameters is
// not counted as not drawn.
bool ZplRenderer::LabelCommand(std::string_view name, const std::vector<std::string_view>& p) {
  if (name == "^PW") {
    // A width of 0 counts as none given: EndLabel then takes it from the options. The same goes
    // for the length.
    printWidth_ = std::clamp(IntPart(p, 0, printWidth_), 0, kLargestSide);
  } else if (name == "^LL") {
    labelLength_ = std::clamp(IntPart(p, 0, labelLength_), 0, kLargestSide);
  } else if (name == "^LH") {
    homeX_ = IntPart(p, 0, homeX_);
    homeY_ = IntPart(p, 1, homeY_);
  } else if (name == "^LR") {
    reverseAll_ = CharPart(p, 0, 'N') == 'Y';
  } else if (name == "^FW") {
    // A missing letter sets the normal orientation, an unknown one leaves it as it was.
    defaultOrientation_ = ParseOrientation(CharPart(p, 0, 'N')).value_or(defaultOrientation_);
  } else if (name == "^CF") {
    defaultFont_.name = CharPart(p, 0, defaultFont_.name);
    defaultFont_.height = IntPart(p, 1, defaultFont_.height);
    // A height given without a width resets the width to 0, so that it follows the new height:
    // "^CF0,40" after "^CF0,30,20" gives 40 and 0. "^CF0" alone keeps both.
    defaultFont_.width = IntPart(p, 2, Part(p, 1).empty() ? defaultFont_.width : 0);
  } else if (name == "^BY") {
    // Parts left out keep their values: "^BY,,100" changes only the bar height.
    moduleWidth_ = std::clamp(IntPart(p, 0, moduleWidth_), 1, 10);
    ratio_ = std::clamp(ParseDouble(Part(p, 1), ratio_), 2.0, 3.0);
    barHeight_ = std::clamp(IntPart(p, 2, barHeight_), 1, kLargestSide);
  } else if (name == "^CI") {
    characterSet_ = IntPart(p, 0, characterSet_);
  } else if (name == "^CW") {
    // A downloaded font under a letter: drawn in the scalable face.
    if (!Part(p, 0).empty()) {
      scalableAliases_.insert(CharPart(p, 0, '0'));
    }
  } else if (name == "^PO" || name == "^PQ" || name == "^FX") {
    // How the labels leave the printer, and comments: the label is shown as designed.
  } else {
    return false;
  }
  return true;
}

// The commands here only note things in field_, apart from ^FS, which draws the field. The order
// of ^A, ^FB, ^FH, ^FD and the barcode command within a field therefore does not matter.
bool ZplRenderer::FieldCommand(std::string_view name, std::string_view parameters,
                               const std::vector<std::string_view>& p) {
  if (name == "^FO" || name == "^FT") {
    field_.x = IntPart(p, 0, 0);
    field_.y = IntPart(p, 1, 0);
    field_.typeset = name == "^FT";
  } else if (name == "^A") {
    LabelFont font = defaultFont_;
    font.name = parameters.empty()
                    ? defaultFont_.name
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(parameters[0])));
    if (font.name == '@' || scalableAliases_.contains(font.name)) {
      font.name = '0';
    }
    // Without the font's letter, "0N,30,20" leaves "N,30,20": orientation, height and width as
    // parts 0 to 2.
    const std::vector<std::string_view> rest =
        Split(parameters.empty() ? parameters : parameters.substr(1));
    // Without a valid letter this stays empty, and DrawText takes the orientation of ^FW.
    field_.orientation = ParseOrientation(CharPart(rest, 0, ' '));
    font.height = IntPart(rest, 1, defaultFont_.height);
    // A missing width becomes 0 and follows the height; the width of ^CF is not taken over.
    font.width = IntPart(rest, 2, 0);
    field_.font = font;
  } else if (name == "^FD" || name == "^FV") {
    field_.data = std::string(parameters);
    // Counts the ^FD and ^FV commands through the whole file, whether or not their fields are
    // drawn, so that an extent can be matched to its value by number.
    field_.dataOrdinal = dataCount_++;
  } else if (name == "^FH") {
    field_.hexIndicator = parameters.empty() ? '_' : parameters[0];
  } else if (name == "^FR") {
    field_.reverse = true;
  } else if (name == "^FB") {
    Block block;
    block.width = std::clamp(IntPart(p, 0, 0), 0, kLargestSide);
    block.lines = std::clamp(IntPart(p, 1, 1), 1, 9999);
    block.spacing = IntPart(p, 2, 0);
    block.justify = CharPart(p, 3, 'L');
    field_.block = block;
  } else if (name == "^FS") {
    EndField();
  } else if (name.starts_with("^B") && name != "^BY") {
    field_.barcode = std::string(name);
    // Copied, because the parameters last only as long as this command, while the symbol is drawn
    // at ^FS.
    field_.barcodeParameters = std::string(parameters);
  } else {
    return false;
  }
  return true;
}

// The two reversals cancel out: a field with ^FR under ^LRY is painted black.
PaintMode ZplRenderer::FieldMode() const {
  return field_.reverse != reverseAll_ ? PaintMode::kReverse : PaintMode::kBlack;
}

// A field without data draws nothing. Hex escapes are undone here and not at ^FD, so ^FH works on
// either side of it.
void ZplRenderer::EndField() {
  if (field_.data) {
    std::string data = *field_.data;
    if (field_.hexIndicator) {
      data = UnescapeHex(data, *field_.hexIndicator);
    }
    if (!field_.barcode.empty()) {
      DrawBarcodeField(data);
    } else {
      DrawText(data);
    }
  }
  // Only the position carries over to the next field; font, block, barcode, reversal and the rest
  // return to the defaults of Field.
  Field next;
  next.x = field_.x;
  next.y = field_.y;
  field_ = next;
}

// ^CI28 is read as UTF-8 and ^CI27 as Windows-1252. Under other numbers each byte becomes the
// character of the same code, 0xE5 giving U+00E5; without the unsigned cast, bytes from 0x80 up
// could turn negative and give other characters.
std::u32string ZplRenderer::DecodeText(std::string_view bytes) const {
  std::u16string text;
  if (characterSet_ == 28) {
    text = Utf8ToUtf16(bytes);
  } else if (characterSet_ == 27) {
    text = DecodeWindows1252(bytes);
  } else {
    for (const char byte : bytes) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    }
  }
  std::u32string characters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size()) {
      // A surrogate pair becomes one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. Left apart, it would be measured and drawn as two.
      characters.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                           (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      characters.push_back(unit);
    }
  }
  return characters;
}

void ZplRenderer::DrawText(const std::string& data) {
  TextStyle style(field_.font.value_or(defaultFont_));
  style.SetMeasureOnly(measureOnly_);
  const Orientation orientation = field_.orientation.value_or(defaultOrientation_);
  const std::u32string text = DecodeText(data);
  // Room above the cell for the accents of capitals, which the printer draws there too.
  const int headroom = (style.LineHeight() + 3) / 4;
  if (!field_.block) {
    // An empty field still has its place: one dot wide.
    // Drawn, a line is cut where no label reaches; measured, it keeps its whole width.
    const int width = std::max(style.Width(text), 1);
    DotMask mask(measureOnly_ ? width : std::min(width, kLargestSide),
                 headroom + style.LineHeight(), measureOnly_);
    style.Draw(mask, 0, headroom + style.Baseline(), text);
    // The baseline is the anchor for ^FT. The headroom goes along so that Place can leave it out
    // of the field's box.
    Place(std::move(mask), orientation, headroom, {0, headroom + style.Baseline()}, FieldMode(),
          true);
    return;
  }
  const Block& block = *field_.block;
  const std::vector<std::u32string> lines = WrapLines(text, style, block.width);
  // The distance between baselines. The last line has no spacing below it, so three lines of 30
  // dots with a spacing of 5 take 3 * 35 - 5 = 100 rows.
  const int pitch = style.LineHeight() + block.spacing;
  DotMask mask(block.width,
               headroom + std::clamp(block.lines * pitch - block.spacing, 1, kLargestSide),
               measureOnly_);
  // Lines beyond the block's count are not drawn, but Place is still told how many the text
  // needed.
  const auto shown = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(block.lines));
  for (std::size_t i = 0; i < shown; ++i) {
    const std::u32string& line = lines[i];
    const int baseline = headroom + static_cast<int>(i) * pitch + style.Baseline();
    const int free = block.width - style.Width(line);
    // The last line shown is not stretched; it starts at the left.
    if (block.justify == 'J' && i + 1 < shown) {
      // Justified: the free width shared among the gaps between words.
      const auto gaps = static_cast<int>(std::count(line.begin(), line.end(), U' '));
      int x = 0;
      int gapIndex = 0;
      std::size_t wordStart = 0;
      for (;;) {
        const std::size_t space = line.find(U' ', wordStart);
        const std::u32string word =
            line.substr(wordStart, space == std::u32string::npos ? space : space - wordStart);
        style.Draw(mask, x, baseline, word);
        if (space == std::u32string::npos) {
          break;
        }
        ++gapIndex;
        // Multiplying before dividing leaves no dots over at the right edge: 10 free dots in 3
        // gaps move the words by 3, 6 and 10.
        x = style.Width(line.substr(0, space + 1)) + (gaps > 0 ? free * gapIndex / gaps : 0);
        wordStart = space + 1;
      }
      continue;
    }
    const int x = block.justify == 'C' ? free / 2 : block.justify == 'R' ? free : 0;
    style.Draw(mask, x, baseline, line);
  }
  // ^FT puts the baseline of the block's last line on its origin, counted from the lines ^FB asks
  // for even when the text fills fewer.
  const int lastBaseline = headroom + (block.lines - 1) * pitch + style.Baseline();
  Place(std::move(mask), orientation, headroom, {0, lastBaseline}, FieldMode(), true, block.lines,
        static_cast<int>(lines.size()));
}

// Fills a request from the barcode command's parameters, starting from ^BY's values, and has
// DrawBarcode make the mask. A parameter's index differs between symbologies: the height is part 1
// of ^BC but part 2 of ^B3.
void ZplRenderer::DrawBarcodeField(const std::string& data) {
  const std::vector<std::string_view> p = Split(field_.barcodeParameters);
  const std::string& name = field_.barcode;
  BarcodeRequest request;
  request.moduleWidth = moduleWidth_;
  request.ratio = ratio_;
  request.height = barHeight_;
  request.dotsPerMm = options_.dotsPerMm;
  request.measureOnly = measureOnly_;
  request.data = data;
  // A first part that is no orientation, such as the mode of ^BD, gives the one of ^FW; the QR and
  // MaxiCode branches then set normal.
  Orientation orientation = ParseOrientation(CharPart(p, 0, ' ')).value_or(defaultOrientation_);
  auto flag = [&](std::size_t index, char fallback) { return CharPart(p, index, fallback) == 'Y'; };
  if (name == "^BC") {
    request.symbology = BARCODE_CODE128;
    request.height = IntPart(p, 1, barHeight_);
    request.humanReadable = flag(2, 'Y');
    request.humanReadableAbove = flag(3, 'N');
    // The subset and function codes (">;" and the like) choose how, not what, is encoded.
    std::string plain;
    // ">:AB>0" gives "AB>": the subset code is dropped with its '>', and ">0" stands for '>'
    // itself. A '>' at the very end is kept.
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '>' && i + 1 < data.size() && data[i + 1] != '<' && data[i + 1] != '0' &&
          data[i + 1] != '=') {
        ++i;
      } else if (data[i] == '>' && i + 1 < data.size()) {
        plain.push_back(data[i + 1] == '<' ? '<' : data[i + 1] == '0' ? '>' : '~');
        ++i;
      } else {
        plain.push_back(data[i]);
      }
    }
    request.data = plain;
  } else if (name == "^B3") {
    request.symbology = BARCODE_CODE39;
    request.option2 = flag(1, 'N') ? 1 : 0;
    request.height = IntPart(p, 2, barHeight_);
    request.humanReadable = flag(3, 'Y');
    request.humanReadableAbove = flag(4, 'N');
    request.twoWidths = true;
  } else if (name == "^B2") {
    request.symbology = BARCODE_C25INTER;
    request.height = IntPart(p, 1, barHeight_);
    request.humanReadable = flag(2, 'Y');
    request.humanReadableAbove = flag(3, 'N');
    request.option2 = flag(4, 'N') ? 1 : 0;
    request.twoWidths = true;
  } else if (name == "^B7") {
    request.symbology = CharPart(p, 5, 'N') == 'Y' ? BARCODE_PDF417COMP : BARCODE_PDF417;
    request.height = std::max(IntPart(p, 1, 0), 0);
    // Without a height, a row is three modules high.
    if (request.height == 0) {
      request.height = std::max(moduleWidth_ * 3, 1);
    }
    const int security = IntPart(p, 2, 0);
    // Level 0, or none, becomes -1, which leaves the choice to zint.
    request.option1 = security > 0 ? std::min(security, 8) : -1;
    request.option2 = std::clamp(IntPart(p, 3, 0), 0, 30);
    request.option3 = std::clamp(IntPart(p, 4, 0), 0, 90);
  } else if (name == "^BQ") {
    request.symbology = BARCODE_QRCODE;
    // The default module grows with the density: 1, 2, 3 and 6 dots at 6, 8, 12 and 24 dots per
    // millimetre.
    request.moduleWidth = std::clamp(IntPart(p, 2, std::max(1, options_.dotsPerMm / 4)), 1, 100);
    orientation = Orientation::kNormal;
    // The data starts with the error correction and the input mode: "QA," then the text.
    const std::size_t comma = data.find(',');
    const std::string_view head =
        std::string_view(data).substr(0, comma == std::string::npos ? 0 : comma);
    std::string_view text = comma == std::string::npos ? std::string_view(data)
                                                       : std::string_view(data).substr(comma + 1);
    const char level =
        head.empty() ? 'Q' : static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
    // zint numbers the levels L, M, Q and H from 1 to 4; another letter counts as Q.
    request.option1 = level == 'L' ? 1 : level == 'M' ? 2 : level == 'H' ? 4 : 3;
    if (head.size() > 1 && std::toupper(static_cast<unsigned char>(head[1])) == 'M' &&
        !text.empty()) {
      // In manual mode a letter for the kind of characters precedes the text, and after B a
      // four-digit count as well: "QM,N123" gives "123" and "QM,B0005hello" gives "hello".
      text.remove_prefix(text[0] == 'B' || text[0] == 'b' ? std::min<std::size_t>(5, text.size())
                                                          : 1);
    }
    request.data = std::string(text);
  } else if (name == "^BX") {
    request.symbology = BARCODE_DATAMATRIX;
    request.option3 = DM_SQUARE;  // square unless columns and rows ask otherwise
    request.moduleWidth = std::clamp(IntPart(p, 1, moduleWidth_ * 2), 1, 100);
  } else if (name == "^BO") {
    request.symbology = BARCODE_AZTEC;
    request.moduleWidth = std::clamp(IntPart(p, 1, std::max(1, options_.dotsPerMm / 4)), 1, 100);
  } else if (name == "^BD") {
    request.symbology = BARCODE_MAXICODE;
    const int mode = std::clamp(IntPart(p, 0, 2), 2, 6);
    request.option1 = mode;
    orientation = Orientation::kNormal;
    if (mode == 2 || mode == 3) {
      // The high-priority message comes first: class of service, country, postal code.
      const std::size_t postalLength = mode == 2 ? 9 : 6;
      const std::size_t head = 6 + postalLength;
      if (data.size() >= head) {
        // zint wants the postal code first, then country and class: in mode 2, "001840152382802"
        // becomes "152382802840001", and what follows these 15 characters is the message. Shorter
        // data goes on whole, without a primary message.
        request.primary = data.substr(6, postalLength) + data.substr(3, 3) + data.substr(0, 3);
        request.data = data.substr(head);
      }
    }
  } else {
    // Counted here because FieldCommand has already taken the command, so Command will not count
    // it.
    ++notDrawnCounts_[name];
    return;
  }
  BarcodeMask barcode;
  try {
    barcode = DrawBarcode(request);
  } catch (const Exception&) {
    // A symbol that cannot be made is counted, and the rest of the label is still drawn.
    ++notDrawnCounts_[name];
    return;
  }
  // ^FT puts the bottom of the bars on its origin, whatever text stands below them.
  Place(std::move(barcode.mask), orientation, 0, {0, barcode.barsBottom}, FieldMode(), true);
}

void ZplRenderer::Place(DotMask mask, Orientation orientation, int headroom, DotPoint anchor,
                        PaintMode mode, bool recordExtent, int blockLines, int blockLinesNeeded) {
  // A mask without dots has no last dot to turn; it leaves neither a paint nor an extent.
  if (mask.width == 0 || mask.height == 0) {
    return;
  }
  // The field's box is the mask below its headroom; ^FO puts the box's turned top-left
  // corner on the origin, ^FT the anchor.
  const DotPoint first = Turned({0, headroom}, mask, orientation);
  const DotPoint last = Turned({mask.width - 1, mask.height - 1}, mask, orientation);
  // Turning changes which corner comes first, hence min and max; the + 1 makes the end exclusive.
  // Unturned, with home at 0, a mask of 100 x 40 dots with 8 rows of headroom under ^FO50,60 goes
  // to (50, 52), so that its box starts on row 60 and ends at (150, 92).
  const DotPoint boxStart{std::min(first.x, last.x), std::min(first.y, last.y)};
  const DotPoint boxEnd{std::max(first.x, last.x) + 1, std::max(first.y, last.y) + 1};
  // An anchor below the mask is pulled up to its last row, so that the point turned is one of its
  // dots.
  const DotPoint at =
      field_.typeset ? Turned({anchor.x, std::min(anchor.y, mask.height - 1)}, mask, orientation)
                     : boxStart;
  const int x = homeX_ + field_.x - at.x;
  const int y = homeY_ + field_.y - at.y;
  if (recordExtent) {
    // labels.size() is the index this label will get, since EndLabel adds it later. The extent is
    // recorded ahead of the return below because measuring needs it too.
    fields_.push_back({preview_.labels.size(), field_.dataOrdinal, x + boxEnd.x, y + boxEnd.y,
                       blockLines, blockLinesNeeded});
  }
  if (measureOnly_) {
    return;
  }
  paints_.push_back({std::move(mask), orientation, x, y, mode});
}

// Graphics are not turned, and they are placed at their own command, so ^FO, ^FT and ^FR must come
// before it. ^FT sets the bottom edge, hence the height taken off. A reversed field stays reversed
// even when white is asked for.
void ZplRenderer::PlaceGraphic(DotMask mask, bool white) {
  const PaintMode mode = FieldMode() == PaintMode::kReverse ? PaintMode::kReverse
                         : white                            ? PaintMode::kWhite
                                                            : PaintMode::kBlack;
  const int height = mask.height;
  int x = homeX_ + field_.x;
  int y = homeY_ + field_.y - (field_.typeset ? height : 0);
  if (measureOnly_) {
    return;
  }
  paints_.push_back({std::move(mask), Orientation::kNormal, x, y, mode});
}

// Returns false before anything is placed or stored, so that Command counts the graphic as not
// drawn: a ^GF or ~DG whose total is out of range, or an ^XG of a name not stored.
bool ZplRenderer::GraphicCommand(std::string_view name, std::string_view parameters,
                                 const std::vector<std::string_view>& p) {
  // Graphics hold no values: measuring passes them by.
  if (measureOnly_ && (name.starts_with("^G") || name == "~DG" || name == "^XG")) {
    return true;
  }
  if (name == "^GB") {
    // The thickness comes first because it is the least width and height: "^GB200,0,4" becomes a
    // bar of 200 x 4 dots. Its own limit keeps clamp's lower bound from passing the upper one.
    const int thickness = std::clamp(IntPart(p, 2, 1), 1, kLargestSide);
    const int width = std::clamp(IntPart(p, 0, thickness), thickness, kLargestSide);
    const int height = std::clamp(IntPart(p, 1, thickness), thickness, kLargestSide);
    DotMask box(width, height);
    // The top, bottom, left and right edges; they fill the box once the thickness reaches half of
    // either side.
    box.Fill(0, 0, width, thickness);
    box.Fill(0, height - thickness, width, thickness);
    box.Fill(0, 0, thickness, height);
    box.Fill(width - thickness, 0, thickness, height);
    PlaceGraphic(std::move(box), CharPart(p, 3, 'B') == 'W');
  } else if (name == "^GC" || name == "^GE") {
    const bool circle = name == "^GC";
    const int thickness = std::clamp(IntPart(p, circle ? 1 : 2, 1), 1, kLargestSide);
    const int width = std::clamp(IntPart(p, 0, 3), 3, kLargestSide);
    const int height = circle ? width : std::clamp(IntPart(p, 1, 3), 3, kLargestSide);
    DotMask ring(width, height);
    const double a = width / 2.0;
    const double b = height / 2.0;
    const double ia = std::max(a - thickness, 0.0);
    const double ib = std::max(b - thickness, 0.0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Dots are tested at their centres. In ^GC100,5 the radii are 50 and 45: on a middle row,
        // dot 4 lies 45.5 from the centre and is set, dot 5 lies 44.5 away and falls in the hole.
        const double dx = x + 0.5 - a;
        const double dy = y + 0.5 - b;
        const bool inside = dx * dx / (a * a) + dy * dy / (b * b) <= 1.0;
        // A thickness of half a side or more leaves no hole, and the first two tests then keep the
        // division from having a zero below it.
        const bool inHole = ia > 0 && ib > 0 && dx * dx / (ia * ia) + dy * dy / (ib * ib) < 1.0;
        if (inside && !inHole) {
          ring.Set(x, y);
        }
      }
    }
    PlaceGraphic(std::move(ring), CharPart(p, circle ? 2 : 3, 'B') == 'W');
  } else if (name == "^GD") {
    const int thickness = std::clamp(IntPart(p, 2, 1), 1, kLargestSide);
    const int width = std::clamp(IntPart(p, 0, thickness), thickness, kLargestSide);
    const int height = std::clamp(IntPart(p, 1, thickness), 1, kLargestSide);
    const char lean = CharPart(p, 4, 'R');
    DotMask line(width, height);
    for (int y = 0; y < height; ++y) {
      // The run of dots moves evenly across the rows: at 100 x 50 with thickness 2, step goes from
      // 0 to 98 * 49 / 49 = 98 in the last row. A single row would divide by zero.
      const int step = height > 1 ? (width - thickness) * y / (height - 1) : 0;
      const int left = lean == 'L' || lean == '\\' ? step : width - thickness - step;
      line.Fill(left, y, thickness, 1);
    }
    PlaceGraphic(std::move(line), CharPart(p, 3, 'B') == 'W');
  } else if (name == "^GF") {
    const int total = IntPart(p, 2, 0);
    if (CharPart(p, 0, 'A') != 'A' || total <= 0 || total > kLargestGraphic) {
      return false;
    }
    // The data is cut from the whole parameters after the fourth comma, because it may hold commas
    // itself and Split has taken it apart at them.
    std::size_t start = 0;
    for (int commas = 0; commas < 4 && start != std::string_view::npos; ++commas) {
      start = parameters.find(',', start);
      start = start == std::string_view::npos ? start : start + 1;
    }
    PlaceGraphic(DecodeGraphic(start == std::string_view::npos ? std::string_view()
                                                               : parameters.substr(start),
                               total, IntPart(p, 3, 1)),
                 false);
  } else if (name == "~DG") {
    std::string key(Part(p, 0));
    const int total = IntPart(p, 1, 0);
    if (total <= 0 || total > kLargestGraphic) {
      return false;
    }
    const std::size_t colon = key.find(':');
    // The device before the colon is dropped and the name put in capitals, here and at ^XG alike,
    // or the lookup would miss: "R:logo.grf" is stored as "LOGO.GRF".
    key = key.substr(colon == std::string::npos ? 0 : colon + 1);
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    // Finds the third comma, after name, total and bytes per row; the rest is data, commas
    // included.
    std::size_t start = parameters.find(',');
    start = start == std::string_view::npos ? start : parameters.find(',', start + 1);
    start = start == std::string_view::npos ? start : parameters.find(',', start + 1);
    // A later ~DG of the same name replaces this one. EndLabel does not clear the store, so later
    // labels can use it too.
    storedGraphics_[key] = DecodeGraphic(
        start == std::string_view::npos ? std::string_view() : parameters.substr(start + 1), total,
        IntPart(p, 2, 1));
  } else if (name == "^XG") {
    std::string key(Part(p, 0));
    const std::size_t colon = key.find(':');
    key = key.substr(colon == std::string::npos ? 0 : colon + 1);
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    const auto stored = storedGraphics_.find(key);
    if (stored == storedGraphics_.end()) {
      return false;
    }
    const int mx = std::clamp(IntPart(p, 1, 1), 1, 10);
    const int my = std::clamp(IntPart(p, 2, 1), 1, 10);
    const DotMask& source = stored->second;
    DotMask scaled(source.width * mx, source.height * my);
    // Each source dot becomes a block of mx by my dots. The stored graphic is left as it is for
    // the next ^XG.
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        if (source.At(x / mx, y / my)) {
          scaled.Set(x, y);
        }
      }
    }
    PlaceGraphic(std::move(scaled), false);
  } else {
    return false;
  }
  return true;
}

void ZplRenderer::EndLabel() {
  inLabel_ = false;
  const double perMm = options_.dotsPerMm;
  LabelPicture picture;
  // Without ^PW, 101.6 mm at 8 dots per millimetre is 812.8, rounded to 813 dots. A width or
  // length from the file is not reset here and holds for later labels.
  picture.width = printWidth_ > 0
                      ? printWidth_
                      : std::clamp(static_cast<int>(std::lround(options_.size.widthMm * perMm)), 1,
                                   kLargestSide);
  picture.height = labelLength_ > 0
                       ? labelLength_
                       : std::clamp(static_cast<int>(std::lround(options_.size.lengthMm * perMm)),
                                    1, kLargestSide);
  // Rows are packed eight dots to a byte, with the last byte filled up: 813 dots take 102 bytes.
  // When measuring, the picture has its size but no dots.
  if (!measureOnly_) {
    picture.dots.assign(static_cast<std::size_t>((picture.width + 7) / 8) *
                            static_cast<std::size_t>(picture.height),
                        0);
  }
  // Painted in the order of the file, as white and reversed fields depend on what is already
  // there.
  for (const PendingPaint& paint : paints_) {
    Paint(picture, paint.mask, paint.orientation, paint.x, paint.y, paint.mode);
  }
  paints_.clear();
  preview_.labels.push_back(std::move(picture));
}

// To be called once, after Run, since preview_ is moved out. Each name not drawn becomes a text
// with its count, such as "^MM (3)".
Preview ZplRenderer::TakePreview() {
  for (const auto& [name, count] : notDrawnCounts_) {
    preview_.notDrawn.push_back(Utf8ToUtf16(name) + u" (" +
                                DecimalText(static_cast<std::size_t>(count)) + u")");
  }
  return std::move(preview_);
}

}  // namespace tandrel
